#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/callbacks.h"
#include "core/service_singleton.h"
#include "economy/currency_value.h"
#include "economy/victory_type.h"
#include "host/date_time.h"
#include "host/log.h"
#include "ui/base_popup.h"

namespace pw {

class AdPlaceholderBehaviour;
class BlockingPopupBehaviour;
class NotEnoughDollarsPopupBehavior;
class PreVideoPopupBehaviour;
class Canvas;
class GenericPopupBehavior;
class SimplePopupBehaviour;
class VictoryPopupBehaviour;
class WaitTimerPopupBehavior;
class AdJoePermissionsPopup;

// The names under which popup templates are registered.
struct PopupTemplateNames {
    static constexpr std::string_view SimplePopup = "SimplePopup";
    static constexpr std::string_view GenericPopup = "GenericPopup";
    static constexpr std::string_view BlockingPopup = "BlockingPopup";
    static constexpr std::string_view WaitTimerPopup = "WaitTimerPopup";
    static constexpr std::string_view DevelopPopup = "DevelopPopup";
    static constexpr std::string_view LocationPermissionPopup = "LocationPermissionPopup";
    // Registered by the kinds that own them.
    static constexpr std::string_view RatePopup = "RatePopup";
    static constexpr std::string_view OptionsSubmenu = "OptionsSubmenu";
    static constexpr std::string_view SettingsSubmenu = "SettingsSubmenu";
    static constexpr std::string_view TransactionsSubmenu = "TransactionsSubmenu";
    static constexpr std::string_view RedeemCoinsSubmenu = "RedeemCoinsSubmenu";
    static constexpr std::string_view RedeemDollarsSubmenu = "RedeemDollarsSubmenu";
    static constexpr std::string_view PreVideoPopup = "PreVideoPopup";
    static constexpr std::string_view AdPlaceholder = "AdPlaceholder";
    static constexpr std::string_view NotEnoughDollarsPopup = "NotEnoughDollarsPopup";
    static constexpr std::string_view ChanceTablePopup = "ChanceTablePopup";
    static constexpr std::string_view LevelupPopup = "LevelupPopup";
};

// Creates popups from their templates and keeps the list of open ones. Lives on the main
// menu's UI canvas and ends with its scene. A scene configures `allVictoryRefs` and
// `OptionsMenuRef` before it switches the factory's object on.
class PopupFactory : public ServiceSingleton<PopupFactory> {
  public:
    // Builds a template's objects as the last child of `parent`, switched off, and returns
    // its popup. The factory switches it on.
    using TemplateBuilder = std::function<BasePopup&(HostObject& parent)>;

    // Templates are known to every factory, the ones of later scenes too. A name registered
    // again takes the new builder; an empty builder removes the name. The factory's own kinds
    // are registered from the start.
    static void RegisterTemplate(std::string name, TemplateBuilder builder);
    static bool HasTemplate(std::string_view name);

    ComponentRef<Canvas> canvas;
    std::vector<ComponentRef<VictoryPopupBehaviour>> allVictoryRefs;  // pre-placed, one per type
    ComponentRef<BasePopup> OptionsMenuRef;                           // pre-placed
    ComponentRef<AdJoePermissionsPopup> AdJoePermissionPopup;         // pre-placed
    GenericVoidDelegate<BasePopup*> PopupOpened;
    GenericVoidDelegate<BasePopup*> PopupClosed;

    // The popups from their opening until their hide has completed, oldest first.
    std::vector<BasePopup*> activePopups() const;
    VictoryPopupBehaviour* victoryPopup(VictoryType type) const;
    // Places a victory popup after the factory was created.
    void AddVictoryPopup(VictoryPopupBehaviour& popup);

    // A new instance of the template, switched on, as the last child of `parent` (the
    // factory's own object when none). None, with an error in the log, for an unknown name.
    BasePopup* CreatePopup(std::string_view templateName, HostObject* parent = nullptr);
    template <class T>
    T* Create(std::string_view templateName, HostObject* parent = nullptr);

    // The title is accepted and not displayed: the templates have no title line. The ok button
    // and the close button both run onOk, then close.
    SimplePopupBehaviour* ShowSimplePopup(const std::string& title, const std::string& description,
                                          PopupAction onOk = {});
    // Yes runs onYes, no and the close button run onNo; then the popup closes.
    GenericPopupBehavior* ShowGenericPopup(const std::string& title, const std::string& description,
                                           PopupAction onYes, PopupAction onNo = {},
                                           std::optional<std::string> overrideYesText = {});
    // As the generic popup, on the pre-video template.
    PreVideoPopupBehaviour* ShowPreVideoPopup(const std::string& description, PopupAction onYes,
                                              PopupAction onNo = {});
    // Finish runs onFinish, close-early and the backdrop run onCloseEarly; then it closes.
    AdPlaceholderBehaviour* ShowAdPlaceholder(PopupAction onFinish, PopupAction onCloseEarly = {});
    // Its watch button runs onWatch, then the popup closes.
    NotEnoughDollarsPopupBehavior* ShowNotEnoughDollarsPopup(PopupAction onWatch);
    // No buttons: the caller keeps it and calls Close().
    BlockingPopupBehaviour* ShowBlockingPopup(const std::string& description);
    // The pre-placed popup of the type (Standard when the type has none), hidden on close.
    VictoryPopupBehaviour* ShowVictoryPopup(VictoryType type, std::vector<CurrencyValue> rewardList,
                                            PopupAction onOk = {});
    VictoryPopupBehaviour* ShowSuperWinPopup(int iconIndex, PopupAction onOk = {});
    WaitTimerPopupBehavior* ShowWaitTimerPopup(DateTime waitUntil);
    BasePopup* ShowRatePopup();
    // The pre-placed options menu, hidden on close; onClose runs when its close button closes it.
    BasePopup* ShowOptionsMenu(PopupAction onClose = {});
    // A submenu under `parent`, or under the factory's parent when none.
    BasePopup* ShowSubmenu(std::string_view templateName, HostObject* parent = nullptr);
    BasePopup* ShowTransactionsSubmenu(HostObject* parent = nullptr);
    BasePopup* ShowRedeemCoinsSubmenu(HostObject* parent = nullptr);
    BasePopup* ShowRedeemDollarsSubmenu(HostObject* parent = nullptr);
    // There is no cheats submenu in this game.
    BasePopup* ShowCheatsSubmenu(HostObject* parent) {
        (void)parent;
        return nullptr;
    }
    // The offerwall onboarding: its panel opens, or the offerwall once the onboarding is done.
    void OpenAdJoe();
    // Closes every open popup but `exceptFor` and forgets them at once.
    void CloseActivePopups(BasePopup* exceptFor = nullptr);

    // Called by the popups themselves.
    void OnPopupOpened(BasePopup& popup);
    void OnPopupClosed(BasePopup& popup);

  protected:
    void OnCreated() override;

  private:
    template <class T>
    T* ShowQuestion(T* popup, const std::string& description, PopupAction onYes, PopupAction onNo,
                    const std::optional<std::string>& overrideYesText);
    FrameRoutine VictorySound();
    void PruneActive() const;

    std::map<VictoryType, ComponentRef<VictoryPopupBehaviour>> victoryRefsByType_;
    mutable std::vector<ComponentRef<BasePopup>> activePopups_;
};

template <class T>
T* PopupFactory::Create(std::string_view templateName, HostObject* parent) {
    BasePopup* popup = CreatePopup(templateName, parent);
    if (popup == nullptr) {
        return nullptr;
    }
    T* typed = dynamic_cast<T*>(popup);
    if (typed == nullptr) {
        Log::Error("Popup template \"" + std::string(templateName) +
                   "\" is not of the kind asked for");
        popup->gameObject().Destroy();
    }
    return typed;
}

}  // namespace pw
