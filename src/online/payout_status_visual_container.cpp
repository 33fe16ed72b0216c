/*
 * Builds and runs the screen that lists the player's payouts above a row of payout options.
 * BuildPayoutStatusScreen creates the objects and wires the references while the root is off;
 * switching it on runs OnEnable, which starts one routine for the options and, if the option cache
 * is filled, another that fetches the statuses. The fetched list goes through ShowList, which
 * replaces the rows and decides on the placeholder, and then the list is scrolled to its top. Both
 * halves depend on the option cache: entries are filled from it, and a status is shown only if its
 * option is found there.
 */
#include "online/payout_status_visual_container.h"

#include <string>
#include <utility>

#include "online/game_payout_manager.h"
#include "online/online_manager.h"
#include "online/payout_option_entry.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"
#include "ui/redeem_popups.h"

namespace pw {
namespace {

constexpr int kOptionPlaces = 4;

HostObject& Part(HostObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    HostObject& object = parent.loop().CreateObject(name, &parent);
    object.rect().anchoredPosition = position;
    object.rect().sizeDelta = size;
    return object;
}

// Builds one row and returns its item with both labels empty; ShowList fills and places it
// afterwards.
PayoutStatusVisualItem& BuildStatusRow(HostObject& parent) {
    HostObject& row =
        Part(parent, "PayoutStatus", {0, 0}, {860, PayoutStatusVisualContainer::rowHeight - 10});
    row.AddComponent<Image>().sprite = "payout_status_row";
    Button& button = row.AddComponent<Button>();
    auto& item = row.AddComponent<PayoutStatusVisualItem>();
    item.value = &PopupLayout::Text(row, "Value", "", {-250, 0}, {320, 120}, 44);
    item.status = &PopupLayout::Text(row, "Status", "", {170, 0}, {480, 120}, 34);
    // The listener holds a ComponentRef instead of the item's address, so a press after the row is
    // destroyed finds null and does nothing.
    button.onClick.AddListener([self = ComponentRef<PayoutStatusVisualItem>(&item)] {
        if (PayoutStatusVisualItem* row = self.get()) {
            row->OnClick();
        }
    });
    return item;
}

}  // namespace

void PayoutStatusVisualItem::SetData(const std::string& svalue, const std::string& sstatus) {
    if (Label* label = value.get()) {
        label->text = svalue;
    }
    if (Label* label = status.get()) {
        label->text = sstatus;
    }
}

void PayoutStatusVisualItem::OnClick() {
    if (PopupFactory* popups = PopupFactory::instance()) {
        popups->ShowSimplePopup("", "Payments can take up to 24h to be processed.");
    }
}

// Runs on each showing. Without options no statuses are fetched, since ShowList would find no
// option for any of them; a refresh is asked for instead, so that a later opening may find the
// cache filled.
void PayoutStatusVisualContainer::OnEnable() {
    GamePayoutManager* payouts = GamePayoutManager::instance();
    if (payouts == nullptr || !payouts->HaveOptions()) {
        if (payouts != nullptr) {
            payouts->RefreshOptions();
        }
        if (PopupFactory* popups = PopupFactory::instance()) {
            popups->ShowSimplePopup("", unavailableText);
        }
        // Still needed with nothing to show: it switches off the entries and brings up the empty
        // places.
        StartRoutine(ShowOptions());
        return;
    }
    StartRoutine(ShowOptions());
    StartRoutine(FetchStatuses());
}

FrameRoutine PayoutStatusVisualContainer::FetchStatuses() {
    loading_ = true;
    // Stays empty if there is no manager or the fetch yields no list, and ShowList then clears the
    // rows and shows the placeholder.
    std::optional<std::vector<Online::PayoutStatus>> statuses;
    if (OnlineManager* online = OnlineManager::instance()) {
        // The callback writes into a local of this coroutine. That holds because the frame, with
        // `statuses` and `fetch` in it, lives until the awaited fetch is done.
        auto fetch = online->RetrievePayoutsStatus(
            [&statuses](std::optional<std::vector<Online::PayoutStatus>> list) {
                statuses = std::move(list);
            });
        co_await fetch;
    }
    loading_ = false;
    ShowList(statuses);
    auto scroll = ScrollToTop();
    co_await scroll;
}

void PayoutStatusVisualContainer::ShowList(
    const std::optional<std::vector<Online::PayoutStatus>>& statuses) {
    // Old rows go even when the new list is missing, so a failed fetch does not leave the last
    // showing's rows standing.
    for (const auto& ref : currentStatuses) {
        if (PayoutStatusVisualItem* row = ref.get()) {
            row->gameObject().Destroy();
        }
    }
    currentStatuses.clear();
    auto parent = container.lock();
    const GamePayoutManager* payouts = GamePayoutManager::instance();
    if (parent != nullptr && payouts != nullptr && rowTemplate && statuses) {
        for (const Online::PayoutStatus& status : *statuses) {
            const Online::PayoutOption* option = payouts->GetOptionForId(status.optionId);
            if (option == nullptr) {
                continue;
            }
            PayoutStatusVisualItem& row = rowTemplate(*parent);
            row.SetData(GamePayoutManager::GetPayoutNameForOption(*option),
                        "Status - " + status.status);
            // Each row is put in front of those before it, so the last status ends on top. For a
            // list of A, B, C the order becomes C, B, A.
            row.gameObject().SetAsFirstSibling();
            currentStatuses.emplace_back(&row);
        }
        // The rows stack downwards from the top of the list in their sibling order.
        float y = -rowHeight / 2;
        for (const auto& child : parent->children()) {
            if (child->GetComponent<PayoutStatusVisualItem>() != nullptr) {
                child->rect().anchorMin = child->rect().anchorMax = {0.5f, 1};
                // Measured from the top edge set by the anchors: with a row height of 150 the rows
                // get y = -75, -225, -375. Other children are skipped and take up no space.
                child->rect().anchoredPosition = {0, y};
                y -= rowHeight;
            }
        }
    }
    if (auto placeholder = noPending.lock()) {
        // Goes by the rows made, not by the statuses received: a list whose options are all
        // unknown shows the placeholder too.
        placeholder->SetActive(currentStatuses.empty());
    }
}

// Lets four frames end before moving the bar, so the position is set after the new rows have been
// through some frames.
FrameRoutine PayoutStatusVisualContainer::ScrollToTop() {
    for (int i = 0; i < 4; ++i) {
        co_await EndOfFrame{};
    }
    if (Scrollbar* bar = scrollbar.get()) {
        bar->direction = Scrollbar::Direction::BottomToTop;
        // With the direction running from bottom to top, 1 is the upper end.
        bar->SetValue(1);
    }
}

FrameRoutine PayoutStatusVisualContainer::ShowOptions() {
    // The entries below this object are switched on after it; they set up their buttons then.
    co_await EndOfFrame{};
    // Read after the wait, so options that arrived during that frame are used.
    const GamePayoutManager* payouts = GamePayoutManager::instance();
    const std::vector<Online::PayoutOption> none;
    const std::vector<Online::PayoutOption>& options =
        payouts != nullptr ? payouts->options() : none;
    for (std::size_t i = 0; i < optionEntries.size(); ++i) {
        PayoutOptionEntry* entry = optionEntries[i].get();
        // Decides between entry and empty place for the same index. With two options and four
        // places, entries 0 and 1 show and places 2 and 3 stay empty; options beyond the last
        // entry are not shown.
        const bool filled = i < options.size() && entry != nullptr;
        if (entry != nullptr) {
            // Must come before Initialize: switching the entry on runs its OnEnable, which makes
            // the button unpressable, and Initialize then makes it pressable.
            entry->gameObject().SetActive(filled);
            if (filled) {
                entry->Initialize(options[i]);
            }
        }
        if (i < emptyOptionPlaces.size()) {
            if (auto place = emptyOptionPlaces[i].lock()) {
                place->SetActive(!filled);
            }
        }
    }
}

PayoutStatusVisualContainer& BuildPayoutStatusScreen(FrameLoop& loop, HostObject& parent) {
    HostObject& root = loop.CreateObject("PayoutStatusScreen", &parent);
    // Kept off until everything below is wired; otherwise OnEnable would run with the references
    // still unset.
    root.SetActive(false);
    root.rect().anchorMin = {0, 0};
    root.rect().anchorMax = {1, 1};
    root.rect().sizeDelta = {0, 0};

    PopupLayout::Text(root, "Title", "Your payouts", {0, 760}, {900, 100}, 56);
    HostObject& view = Part(root, "ScrollView", {0, 140}, {900, 1040});
    view.AddComponent<RectMask>();
    HostObject& list = Part(view, "Container", {0, 0}, {900, 1040});
    HostObject& placeholder = Part(view, "NoPending", {0, 0}, {800, 200});
    placeholder.AddComponent<Label>().text = "No payouts yet";
    HostObject& barObject = Part(root, "Scrollbar", {470, 140}, {24, 1040});
    Scrollbar& bar = barObject.AddComponent<Scrollbar>();

    HostObject& options = Part(root, "Options", {0, -600}, {1000, 300});
    auto& screen = root.AddComponent<PayoutStatusVisualContainer>();
    screen.rowTemplate = [](HostObject& p) -> PayoutStatusVisualItem& { return BuildStatusRow(p); };
    screen.container = list.weak_from_this();
    screen.scrollbar = &bar;
    screen.noPending = placeholder.weak_from_this();
    for (int i = 0; i < kOptionPlaces; ++i) {
        // Gives x = -375, -125, 125 and 375. At 230 wide, neighbours are 20 apart. The empty place
        // and the entry share the position, and ShowOptions shows one of the two.
        const Vec2 position{-375.0f + 250.0f * static_cast<float>(i), 0};
        HostObject& place = Part(options, "EmptyPlace" + std::to_string(i), position, {230, 280});
        place.AddComponent<Image>().sprite = "payout_option_empty";
        Button& explain = place.AddComponent<Button>();
        auto& empty = place.AddComponent<PayoutVisualItemEmpty>();
        explain.onClick.AddListener([self = ComponentRef<PayoutVisualItemEmpty>(&empty)] {
            if (PayoutVisualItemEmpty* e = self.get()) {
                e->ExplainLocked();
            }
        });
        screen.emptyOptionPlaces.push_back(place.weak_from_this());

        HostObject& entryObject = Part(options, "Option" + std::to_string(i), position, {230, 280});
        entryObject.SetActive(false);
        Image& background = entryObject.AddComponent<Image>();
        background.sprite = "payout_option";
        Button& button = entryObject.AddComponent<Button>();
        auto& entry = entryObject.AddComponent<PayoutOptionEntry>();
        entry.backgroundImageRef = &background;
        entry.buttonRef = &button;
        entry.payoutValueTextRef = &PopupLayout::Text(entryObject, "Value", "", {0, 0}, {210, 200});
        // Both vectors grow once per pass, so the same index means the same position; ShowOptions
        // relies on that.
        screen.optionEntries.emplace_back(&entry);
    }
    root.SetActive(true);
    return screen;
}

}  // namespace pw
