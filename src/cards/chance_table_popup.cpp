/*
 * Lists rewards in a popup, one row per reward, for the feature whose button was clicked.
 * ChanceButton::OnClick picks the reward list and clears out an existing table, then
 * ShowChanceTablePopup creates the popup and hands it the list through SetTableData. That call
 * only sets a first title and starts FillTable, which fills in the rows after one frame wait and
 * moves the scrollbar after a second. The static list behind Population() ties these together:
 * Awake and OnDestroy keep it current, and the button reads it to hold to one table at a time.
 */
#include "cards/chance_table_popup.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "cards/auto_spin_control.h"
#include "cards/reward_generator.h"
#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/log.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {

void ChanceTableCell::InitializeWheel(const RewardData& rewardData) {
    if (Label* label = levelText.get()) {
        // Tier ids count from zero and the label from one, so tierId 0 reads "Level 1".
        label->text = "Level " + std::to_string(rewardData.tierId + 1);
    }
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    if (csv == nullptr) {
        return;
    }
    const auto& tiers = csv->config.cardTiers;
    Label* label = maxFakeText.get();
    // An id outside the configured tiers leaves the "-" that BuildChanceTableCell put in the
    // label.
    if (label != nullptr && rewardData.tierId >= 0 &&
        static_cast<std::size_t>(rewardData.tierId) < tiers.size()) {
        label->text =
            "$" + FormatNumber(tiers[static_cast<std::size_t>(rewardData.tierId)].fakeMaxPrize, "");
    }
}

void ChanceTableCell::InitializeSlots(const RewardData& rewardData) {
    if (Label* label = levelText.get()) {
        const std::string prize = rewardData.item.GetString();
        label->text = prize.empty() ? "No Prize" : prize;
    }
    if (Label* label = maxFakeText.get()) {
        // The chance is already a percentage and is not scaled: 25 reads "25%", while 0.25 would
        // not.
        label->text = FormatNumber(static_cast<double>(rewardData.publicChance), "f0") + "%";
    }
}

std::vector<ComponentRef<ChanceTablePopup>>& ChanceTablePopup::Population() {
    static std::vector<ComponentRef<ChanceTablePopup>> population;
    // Dead references are dropped on every call, so emptiness can be tested directly on the
    // result. A later call may erase elements, so don't keep iterators into the list across calls.
    std::erase_if(population, [](const ComponentRef<ChanceTablePopup>& p) { return !p; });
    return population;
}

void ChanceTablePopup::ResetPopulation() {
    // Iterates over a copy, because destroying a table can run OnDestroy, which erases from the
    // shared list.
    const auto tables = Population();
    for (const auto& ref : tables) {
        if (ChanceTablePopup* table = ref.get()) {
            table->gameObject().Destroy();
        }
    }
    // Leaves the list empty at once, even if a destroyed table's OnDestroy has yet to run; that
    // later erase then simply finds nothing.
    Population().clear();
}

ChanceTablePopup::ChanceTablePopup() {
    delayButtonTime = 0.5f;
    showAnimationTime = 0.3f;
    hideAnimationTime = 0.15f;
    showCurve = CurveTemplates::PopupAnimation;
}

void ChanceTablePopup::Awake() {
    Population().emplace_back(this);
}

void ChanceTablePopup::OnDestroy() {
    std::erase_if(Population(),
                  [this](const ComponentRef<ChanceTablePopup>& p) { return p.address() == this; });
}

void ChanceTablePopup::SetTableData(ScreenEnum feature, std::vector<RewardData> rewardList) {
    // For Cards and LuckySlots this title lasts only until FillTable replaces it after its first
    // wait; other features keep it.
    if (Label* label = title.get()) {
        label->text = "Reward chances for\n" + GetFeatureLabel(feature);
    }
    StartRoutine(FillTable(feature, std::move(rewardList)));
}

// The list is taken by value so that it lives in the coroutine's own frame. A reference would
// dangle after the first co_await, once SetTableData has returned.
FrameRoutine ChanceTablePopup::FillTable(ScreenEnum feature, std::vector<RewardData> rewardList) {
    co_await EndOfFrame{};
    if (feature == ScreenEnum::Cards || feature == ScreenEnum::LuckySlots) {
        const bool cards = feature == ScreenEnum::Cards;
        if (Label* label = title.get()) {
            label->text =
                cards ? "Maximum Rewards\nFor Each Level" : "Reward Chances For\nLucky Slots";
        }
        if (Label* label = description.get()) {
            label->text =
                cards ? "Maximum rewards \r\nfor each level" : "Chances for \r\neach reward";
        }
    }
    const std::vector<RewardData> rows =
        RewardGenerator::SortRewardData(std::move(rewardList), SortingType::Ascending);
    // Locking keeps the list object alive while rows are added. If it is gone, or no template is
    // set, no rows are made but the scrollbar is still set.
    auto parent = cellParent.lock();
    if (parent && cellTemplate) {
        for (const RewardData& row : rows) {
            ChanceTableCell& cell = cellTemplate(*parent);
            // A further feature needs its own branch here, or its rows keep the template's
            // placeholder texts.
            if (feature == ScreenEnum::Cards) {
                cell.InitializeWheel(row);
            } else if (feature == ScreenEnum::LuckySlots) {
                cell.InitializeSlots(row);
            }
        }
    }
    // The scroll position is set one frame after the rows are created, not in the same step.
    co_await EndOfFrame{};
    if (Scrollbar* bar = scrollbar.get()) {
        bar->SetValue(0.01f);
    }
}

namespace {

// Serves as the popup's cellTemplate, called once per reward. The labels are 340 wide and placed
// 400 apart, which leaves 60 units between them.
ChanceTableCell& BuildChanceTableCell(HostObject& parent) {
    HostObject& row = parent.loop().CreateObject("Cell", &parent);
    row.rect().sizeDelta = {760, 90};
    Label& level = PopupLayout::Text(row, "Level", "Level", {-200, 0}, {340, 90}, 40);
    Label& value = PopupLayout::Text(row, "Value", "-", {200, 0}, {340, 90}, 40);
    auto& cell = row.AddComponent<ChanceTableCell>();
    cell.levelText = &level;
    cell.maxFakeText = &value;
    return cell;
}

}  // namespace

ChanceTablePopup& BuildChanceTablePopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "ChanceTablePopup");
    Button& overlay = PopupLayout::Overlay(root, 0.7f);
    HostObject& panel = PopupLayout::Panel(root, {900, 1400});
    Label& title = PopupLayout::Text(panel, "Title", "", {0, 580}, {800, 160}, 56);
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 440}, {800, 100}, 36);
    HostObject& list = panel.loop().CreateObject("Cells", &panel);
    list.rect().anchoredPosition = {0, -80};
    list.rect().sizeDelta = {780, 900};
    HostObject& bar = panel.loop().CreateObject("Scrollbar", &panel);
    bar.rect().anchoredPosition = {410, -80};
    bar.rect().sizeDelta = {20, 900};
    auto& scrollbar = bar.AddComponent<Scrollbar>();
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<ChanceTablePopup>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.overlayDismissesPopUp = true;
    popup.title = &title;
    popup.description = &description;
    // Held weakly, so the popup does not keep its list object alive.
    popup.cellParent = list.weak_from_this();
    popup.scrollbar = &scrollbar;
    popup.cellTemplate = BuildChanceTableCell;
    return popup;
}

// Returns null, and drops the list, when the factory yields no popup. On success the rows are not
// there yet, since FillTable waits a frame before adding them.
ChanceTablePopup* ShowChanceTablePopup(PopupFactory& factory, ScreenEnum feature,
                                       std::vector<RewardData> rewardList) {
    auto* popup = factory.Create<ChanceTablePopup>(PopupTemplateNames::ChanceTablePopup);
    if (popup == nullptr) {
        return nullptr;
    }
    popup->Initialize(factory.canvas.get(), {}, false);
    popup->SetTableData(feature, std::move(rewardList));
    return popup;
}

void ChanceButton::OnClick() {
    // Clicks are ignored during a wheel spin or auto spin, so no table opens over a running play.
    if (AutoSpinControl::Current().IsWheelSpinning() || AutoSpinControl::Current().IsAutoSpin()) {
        return;
    }
    PopupFactory* factory = PopupFactory::instance();
    if (factory == nullptr) {
        return;
    }
    std::vector<RewardData> list;
    if (feature == ScreenEnum::LuckySlots) {
        if (const CsvLoadingManager* csv = CsvLoadingManager::instance()) {
            list = csv->config.luckySlotsRewards;
        }
    } else if (feature == ScreenEnum::Cards) {
        // Without a generator the list stays empty and the table opens with no rows; an exception
        // instead ends the click with no table opened.
        if (RewardGenerator* generator = RewardGenerator::instance()) {
            try {
                list = !generator->maxRewardsPerTier.empty()
                           ? generator->maxRewardsPerTier
                           : generator->GetMaxRewardsForAllTiers(true);
            } catch (const std::exception& e) {
                Log::Error(std::string("ChanceButton: no card rewards to list: ") + e.what());
                return;
            }
        }
    }
    // Done only after the list is ready, so a failure above leaves an open table in place.
    // ShowChanceTablePopup does not check for other tables itself, so the one-table rule rests on
    // this step.
    if (!ChanceTablePopup::Population().empty()) {
        ChanceTablePopup::ResetPopulation();
    }
    ShowChanceTablePopup(*factory, feature, std::move(list));
}

}  // namespace pw
