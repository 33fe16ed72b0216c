#pragma once

#include <memory>

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// The options menu the header's settings button opens: its submenus (redeeming, transactions,
// settings, profile, ids) open inside its inner panel. Pre-placed and only hidden on close.
class OptionsMenuBehavior : public BasePopup {
  public:
    std::weak_ptr<HostObject> innerSmallPanel;
    bool redeemingCoins = false;
    bool redeemingDollars = false;

    void RedeemCoins();
    void RedeemDollars();
    void ShowTransactions();
    void ShowSettings() {}
    void ShowAdTest() {}
    void OpenCheats() {}
    // A submenu of the layout's own, under the inner panel.
    BasePopup* OpenSubmenu(std::string_view templateName);

  protected:
    void CleanUp() override {}
};

// A submenu with its title; it cleans up nothing of its own.
class OptionsSubmenu : public BasePopup {
  public:
    ComponentRef<Label> title;

  protected:
    void CleanUp() override {}
};

// "Version\n" and the app's version, when it starts.
class VersionText : public Component {
  public:
    ComponentRef<Label> label;

  protected:
    void Start() override;
};

// The options menu under the popup factory's object, switched off: settings, redeem coins,
// redeem dollars and transactions open their submenus in it, and the version label sits at its
// foot.
OptionsMenuBehavior& BuildOptionsMenu(HostObject& factoryObject);

}  // namespace pw
