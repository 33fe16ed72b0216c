/*
 * Opens the game's popups and tracks which are on screen. Most Show methods build a fresh popup
 * from a named template, initialize it, fill in its text and bind its buttons so that a tap runs
 * the caller's action and then closes it. Victory popups and the options menu already exist and
 * are reused instead. OnPopupOpened and OnPopupClosed maintain the active list and pass the news
 * on to listeners. A missing template or popup is logged and gives null, so callers must check the
 * result.
 */
#include "ui/popup_factory.h"

#include <algorithm>
#include <utility>

#include "host/log.h"
#include "ui/ad_popups.h"
#include "ui/adjoe_permissions_popup.h"
#include "ui/blocking_popup_behaviour.h"
#include "ui/canvas.h"
#include "ui/develop_popup_behaviour.h"
#include "ui/generic_popup_behavior.h"
#include "ui/location_permission_popup.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/sound_manager.h"
#include "ui/super_win.h"
#include "ui/victory_popup_behaviour.h"
#include "ui/wait_timer_popup_behavior.h"

namespace pw {
namespace {

using Templates = std::map<std::string, PopupFactory::TemplateBuilder, std::less<>>;

// Created on first use, so a registration made during static initialization still finds a live
// map. The rate popup and the submenus have no entry here and open only after RegisterTemplate has
// supplied one. Each lambda is needed because the builders return their own popup type, not
// BasePopup&.
Templates& TemplateRegistry() {
    static Templates templates = [] {
        Templates t;
        t.emplace(PopupTemplateNames::SimplePopup,
                  [](HostObject& p) -> BasePopup& { return BuildSimplePopup(p); });
        t.emplace(PopupTemplateNames::GenericPopup,
                  [](HostObject& p) -> BasePopup& { return BuildGenericPopup(p); });
        t.emplace(PopupTemplateNames::BlockingPopup,
                  [](HostObject& p) -> BasePopup& { return BuildBlockingPopup(p); });
        t.emplace(PopupTemplateNames::WaitTimerPopup,
                  [](HostObject& p) -> BasePopup& { return BuildWaitTimerPopup(p); });
        t.emplace(PopupTemplateNames::DevelopPopup,
                  [](HostObject& p) -> BasePopup& { return BuildDevelopPopup(p); });
        t.emplace(PopupTemplateNames::PreVideoPopup,
                  [](HostObject& p) -> BasePopup& { return BuildPreVideoPopup(p); });
        t.emplace(PopupTemplateNames::AdPlaceholder,
                  [](HostObject& p) -> BasePopup& { return BuildAdPlaceholder(p); });
        t.emplace(PopupTemplateNames::NotEnoughDollarsPopup,
                  [](HostObject& p) -> BasePopup& { return BuildNotEnoughDollarsPopup(p); });
        t.emplace(PopupTemplateNames::LocationPermissionPopup,
                  [](HostObject& p) -> BasePopup& { return BuildLocationPermissionPopup(p); });
        return t;
    }();
    return templates;
}

// A handler for this showing of the popup that runs the feature's action, then closes the
// popup, unless the action opened it again.
void BindThenClose(BasePopup& popup, Button& button, PopupAction action) {
    // The handler owns the action but holds the popup by checked reference, since the popup may be
    // gone by the time of the tap.
    popup.BindForShowing(
        button, [action = std::move(action), self = ComponentRef<BasePopup>(&popup)] {
            // Remembers which showing was tapped. If the action opens the same popup again, the
            // number differs afterwards and the new showing stays up.
            const BasePopup* before = self.get();
            const std::uint64_t showing = before != nullptr ? before->showing() : 0;
            // An empty action is allowed and makes the button a plain close button.
            if (action) {
                action();
            }
            // Looked up again because the action may have destroyed the popup.
            BasePopup* p = self.get();
            if (p != nullptr && p->showing() == showing) {
                p->DisableObject();
            }
        });
}

// Types not listed, SuperWin among them, are shown without a reward list. A new victory type has
// to be added here if it should display one.
bool ReceivesRewardList(VictoryType type) {
    switch (type) {
        case VictoryType::Standard:
        case VictoryType::BigWin:
        case VictoryType::EpicWin:
        case VictoryType::MegaWin:
        case VictoryType::DollarReveal:
            return true;
        default:
            return false;
    }
}

}  // namespace

// An empty builder removes the template; otherwise the new builder replaces one of the same name.
// Assigning through the index matters, as emplace would keep the old entry.
void PopupFactory::RegisterTemplate(std::string name, TemplateBuilder builder) {
    if (!builder) {
        TemplateRegistry().erase(name);
        return;
    }
    TemplateRegistry()[std::move(name)] = std::move(builder);
}

bool PopupFactory::HasTemplate(std::string_view name) {
    return TemplateRegistry().find(name) != TemplateRegistry().end();
}

// A missing canvas is not fatal: popups are then initialized with a null canvas.
void PopupFactory::OnCreated() {
    canvas = Canvas::Resolve(gameObject());
    if (!canvas) {
        Log::Warning("PopupFactory: no canvas in the scene");
    }
    // AddVictoryPopup can append to the list being walked, but not here, because each popup passed
    // is already in it. Appending during this loop would invalidate its iterators.
    for (const auto& ref : allVictoryRefs) {
        if (VictoryPopupBehaviour* popup = ref.get()) {
            AddVictoryPopup(*popup);
        }
    }
}

// Adding the same popup twice changes nothing. With two popups of one type the later one is used
// for showing, while the earlier stays in allVictoryRefs.
void PopupFactory::AddVictoryPopup(VictoryPopupBehaviour& popup) {
    if (std::none_of(allVictoryRefs.begin(), allVictoryRefs.end(),
                     [&](const auto& r) { return r.get() == &popup; })) {
        allVictoryRefs.emplace_back(&popup);
    }
    auto& slot = victoryRefsByType_[popup.victoryType];
    // An empty slot, or one whose popup has been destroyed, is filled without a warning.
    if (slot && slot.get() != &popup) {
        Log::Warning("PopupFactory: a second victory popup for " +
                     VictoryTypeName(popup.victoryType) + " replaces the first");
    }
    slot = &popup;
}

// Null both for a type that was never added and for one whose popup has since been destroyed.
VictoryPopupBehaviour* PopupFactory::victoryPopup(VictoryType type) const {
    const auto it = victoryRefsByType_.find(type);
    return it != victoryRefsByType_.end() ? it->second.get() : nullptr;
}

std::vector<BasePopup*> PopupFactory::activePopups() const {
    // Pruning first means the returned list has no null entries. The pointers are a snapshot and
    // should not be kept.
    PruneActive();
    std::vector<BasePopup*> out;
    out.reserve(activePopups_.size());
    for (const auto& ref : activePopups_) {
        out.push_back(ref.get());
    }
    return out;
}

void PopupFactory::PruneActive() const {
    // A popup destroyed without hiding (its scene went) leaves the list with it.
    std::erase_if(activePopups_, [](const auto& ref) { return !ref; });
}

// Reopening a listed popup does not list it twice, but the notification still goes out every time.
void PopupFactory::OnPopupOpened(BasePopup& popup) {
    PruneActive();
    if (std::none_of(activePopups_.begin(), activePopups_.end(),
                     [&](const auto& r) { return r.get() == &popup; })) {
        activePopups_.emplace_back(&popup);
    }
    PopupOpened.NotifyAction(&popup);
}

void PopupFactory::OnPopupClosed(BasePopup& popup) {
    // Removed before the notification, so a listener that asks for the active popups no longer
    // finds this one.
    std::erase_if(activePopups_, [&](const auto& r) { return !r || r.get() == &popup; });
    PopupClosed.NotifyAction(&popup);
}

// Builds the popup, puts it in front of its siblings and switches it on. It does not call
// Initialize, so the caller has to do that before the popup is ready for use.
BasePopup* PopupFactory::CreatePopup(std::string_view templateName, HostObject* parent) {
    const auto it = TemplateRegistry().find(templateName);
    if (it == TemplateRegistry().end()) {
        Log::Error("PopupFactory: no popup template \"" + std::string(templateName) + "\"");
        return nullptr;
    }
    HostObject& under = parent != nullptr ? *parent : gameObject();
    BasePopup& popup = it->second(under);
    popup.gameObject().SetAsLastSibling();
    popup.gameObject().SetActive(true);
    return &popup;
}

// The title is accepted but not displayed.
SimplePopupBehaviour* PopupFactory::ShowSimplePopup(const std::string& title,
                                                    const std::string& description,
                                                    PopupAction onOk) {
    (void)title;
    auto* popup = Create<SimplePopupBehaviour>(PopupTemplateNames::SimplePopup);
    if (popup == nullptr) {
        return nullptr;
    }
    // Initialize receives onOk before it is moved into the button handler below; in the opposite
    // order it would get a moved-from callback. It also opens the popup, so the handler bound
    // afterwards belongs to this showing.
    popup->Initialize(canvas.get(), onOk, false);
    if (Label* text = popup->description.get()) {
        text->text = description;
    }
    if (Button* ok = popup->okAction.get()) {
        BindThenClose(*popup, *ok, std::move(onOk));
    }
    return popup;
}

GenericPopupBehavior* PopupFactory::ShowGenericPopup(const std::string& title,
                                                     const std::string& description,
                                                     PopupAction onYes, PopupAction onNo,
                                                     std::optional<std::string> overrideYesText) {
    (void)title;
    // A failed creation needs no check here, because ShowQuestion passes null through.
    return ShowQuestion(Create<GenericPopupBehavior>(PopupTemplateNames::GenericPopup), description,
                        std::move(onYes), std::move(onNo), overrideYesText);
}

PreVideoPopupBehaviour* PopupFactory::ShowPreVideoPopup(const std::string& description,
                                                        PopupAction onYes, PopupAction onNo) {
    return ShowQuestion(Create<PreVideoPopupBehaviour>(PopupTemplateNames::PreVideoPopup),
                        description, std::move(onYes), std::move(onNo), std::nullopt);
}

// Shared by the generic and pre-video popups. T must have yesText, description, yesAction and
// noAction, even when no override text is given. Parts that are unset at run time are skipped.
template <class T>
T* PopupFactory::ShowQuestion(T* popup, const std::string& description, PopupAction onYes,
                              PopupAction onNo, const std::optional<std::string>& overrideYesText) {
    if (popup == nullptr) {
        return nullptr;
    }
    // No value keeps the template's own caption, whereas an empty string replaces it.
    if (overrideYesText) {
        if (Label* yesText = popup->yesText.get()) {
            yesText->text = *overrideYesText;
        }
    }
    // onNo goes both to Initialize and to the no button, so it must be copied here before the move
    // below.
    popup->Initialize(canvas.get(), onNo, false);
    if (Label* text = popup->description.get()) {
        text->text = description;
    }
    if (Button* yes = popup->yesAction.get()) {
        BindThenClose(*popup, *yes, std::move(onYes));
    }
    if (Button* no = popup->noAction.get()) {
        BindThenClose(*popup, *no, std::move(onNo));
    }
    return popup;
}

AdPlaceholderBehaviour* PopupFactory::ShowAdPlaceholder(PopupAction onFinish,
                                                        PopupAction onCloseEarly) {
    auto* popup = Create<AdPlaceholderBehaviour>(PopupTemplateNames::AdPlaceholder);
    if (popup == nullptr) {
        return nullptr;
    }
    // Initialize gets the early-close action, not onFinish, so finishing is reported by the finish
    // button alone.
    popup->Initialize(canvas.get(), onCloseEarly, false);
    if (Label* text = popup->description.get()) {
        text->text = "This is an ad placeholder.";
    }
    if (Button* finish = popup->finish.get()) {
        BindThenClose(*popup, *finish, std::move(onFinish));
    }
    if (Button* early = popup->closeEarly.get()) {
        BindThenClose(*popup, *early, std::move(onCloseEarly));
    }
    return popup;
}

NotEnoughDollarsPopupBehavior* PopupFactory::ShowNotEnoughDollarsPopup(PopupAction onWatch) {
    auto* popup = Create<NotEnoughDollarsPopupBehavior>(PopupTemplateNames::NotEnoughDollarsPopup);
    if (popup == nullptr) {
        return nullptr;
    }
    // No callback is handed over, so onWatch runs solely from the watch button.
    popup->Initialize(canvas.get(), {}, false);
    if (Button* watch = popup->adAction.get()) {
        BindThenClose(*popup, *watch, std::move(onWatch));
    }
    return popup;
}

// Binds no button and passes no callback, so the caller should keep the returned popup in order to
// close it.
BlockingPopupBehaviour* PopupFactory::ShowBlockingPopup(const std::string& description) {
    auto* popup = Create<BlockingPopupBehaviour>(PopupTemplateNames::BlockingPopup);
    if (popup == nullptr) {
        return nullptr;
    }
    popup->Initialize(canvas.get(), {}, false);
    if (Label* text = popup->description.get()) {
        text->text = description;
    }
    popup->gameObject().SetAsLastSibling();
    return popup;
}

VictoryPopupBehaviour* PopupFactory::ShowVictoryPopup(VictoryType type,
                                                      std::vector<CurrencyValue> rewardList,
                                                      PopupAction onOk) {
    // An unknown type falls back to the Standard popup, and null is returned only when that is
    // absent too.
    VictoryPopupBehaviour* popup = victoryPopup(type);
    if (popup == nullptr) {
        popup = victoryPopup(VictoryType::Standard);
    }
    if (popup == nullptr) {
        Log::Error("PopupFactory: no victory popup for " + VictoryTypeName(type));
        return nullptr;
    }
    popup->gameObject().SetActive(true);
    popup->gameObject().SetAsLastSibling();
    // The last argument is true for popups that already exist, here and in ShowOptionsMenu, and
    // false for those built from a template.
    popup->Initialize(canvas.get(), {}, true);
    // The routine is started on the factory, not on the popup, so closing the popup early does not
    // cut the sounds short.
    StartRoutine(VictorySound());
    if (Button* ok = popup->okAction.get()) {
        BindThenClose(*popup, *ok, std::move(onOk));
    }
    // The popup on screen decides: a type that fell back to Standard shows its list.
    if (ReceivesRewardList(popup->victoryType)) {
        popup->SetRewardData(std::move(rewardList));
    }
    return popup;
}

// Passes an empty reward list. If the Standard popup stands in for SuperWin, it is therefore given
// that empty list.
VictoryPopupBehaviour* PopupFactory::ShowSuperWinPopup(int iconIndex, PopupAction onOk) {
    VictoryPopupBehaviour* popup = ShowVictoryPopup(VictoryType::SuperWin, {}, std::move(onOk));
    if (popup != nullptr) {
        if (auto* superWin = popup->gameObject().GetComponentInChildren<SuperWin>(true)) {
            superWin->InitIcon(iconIndex);
        }
    }
    return popup;
}

WaitTimerPopupBehavior* PopupFactory::ShowWaitTimerPopup(DateTime waitUntil) {
    auto* popup = Create<WaitTimerPopupBehavior>(PopupTemplateNames::WaitTimerPopup);
    if (popup == nullptr) {
        return nullptr;
    }
    // Set before opening: a template without a close button starts counting at once.
    popup->waitUntilDt = waitUntil;
    popup->Initialize(canvas.get(), {}, false);
    return popup;
}

BasePopup* PopupFactory::ShowRatePopup() {
    BasePopup* popup = CreatePopup(PopupTemplateNames::RatePopup);
    if (popup != nullptr) {
        popup->Initialize(canvas.get(), {}, false);
    }
    return popup;
}

// Shows the one existing menu again instead of building a new one, so it must have been assigned
// to OptionsMenuRef beforehand.
BasePopup* PopupFactory::ShowOptionsMenu(PopupAction onClose) {
    BasePopup* menu = OptionsMenuRef.get();
    if (menu == nullptr) {
        Log::Error("PopupFactory: no options menu in the scene");
        return nullptr;
    }
    menu->gameObject().SetActive(true);
    menu->Initialize(canvas.get(), std::move(onClose), true);
    return menu;
}

BasePopup* PopupFactory::ShowSubmenu(std::string_view templateName, HostObject* parent) {
    // Without a parent the submenu goes beside the factory, under the factory's own parent. If
    // that is null too, CreatePopup puts it under the factory itself.
    HostObject* under = parent != nullptr ? parent : gameObject().parent();
    BasePopup* popup = CreatePopup(templateName, under);
    if (popup != nullptr) {
        popup->gameObject().SetAsLastSibling();
        popup->Initialize(canvas.get(), {}, false);
    }
    return popup;
}

BasePopup* PopupFactory::ShowTransactionsSubmenu(HostObject* parent) {
    return ShowSubmenu(PopupTemplateNames::TransactionsSubmenu, parent);
}

BasePopup* PopupFactory::ShowRedeemCoinsSubmenu(HostObject* parent) {
    return ShowSubmenu(PopupTemplateNames::RedeemCoinsSubmenu, parent);
}

BasePopup* PopupFactory::ShowRedeemDollarsSubmenu(HostObject* parent) {
    return ShowSubmenu(PopupTemplateNames::RedeemDollarsSubmenu, parent);
}

// Not every scene has this panel, so its absence is a warning and not an error.
void PopupFactory::OpenAdJoe() {
    if (AdJoePermissionsPopup* panel = AdJoePermissionPopup.get()) {
        panel->OpenPopup();
    } else {
        Log::Warning("No offerwall onboarding panel in this scene");
    }
}

void PopupFactory::CloseActivePopups(BasePopup* exceptFor) {
    PruneActive();
    // Works on a copy, because closing a popup can lead back to OnPopupClosed, which erases from
    // activePopups_ and would upset a loop over it.
    const auto open = activePopups_;
    bool kept = false;
    for (const auto& ref : open) {
        BasePopup* popup = ref.get();
        // Closing one popup may destroy another that is still ahead in the copy.
        if (popup == nullptr) {
            continue;
        }
        if (popup == exceptFor) {
            kept = true;
            continue;
        }
        popup->DisableObject();
    }
    activePopups_.clear();
    // exceptFor is put back only if it was found open, so a null or already closed popup is never
    // listed.
    if (kept) {
        activePopups_.emplace_back(exceptFor);
    }
}

FrameRoutine PopupFactory::VictorySound() {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlaySound(SoundType::Victory, 1.5f, 0.3f);
    }
    for (int i = 0; i < 24; ++i) {
        // From the count rather than summed, so the last coin lands on 2.15 and 0.07.
        const float pitch = 1.0f + 0.05f * static_cast<float>(i);
        const float volume = 0.3f - 0.01f * static_cast<float>(i);
        // Fetched anew on each pass, since the sound manager may disappear while the routine
        // waits.
        if (SoundManager* sound = SoundManager::instance()) {
            sound->PlaySound(SoundType::Coins, pitch, volume);
        }
        co_await Seconds{0.08};
    }
}

}  // namespace pw
