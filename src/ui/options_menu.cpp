/*
 * Builds the options menu and turns its button taps into submenu requests to the popup factory.
 * Each request passes the menu's inner panel as the parent, so submenus open inside the menu. If
 * no factory exists, the requests do nothing, and OpenSubmenu returns null. The menu itself is
 * built once and hidden on closing, which lets the factory show the same object again.
 */
#include "ui/options_menu.h"

#include "ui/popup_factory.h"
#include "ui/popup_layout.h"
#include "ui/profile_window.h"

namespace pw {
namespace {

// The result does not keep the panel alive, so pass it straight on and do not store it. When the
// panel is gone this is null, and ShowSubmenu then picks a parent itself.
HostObject* Inner(const OptionsMenuBehavior& menu) {
    auto panel = menu.innerSmallPanel.lock();
    return panel != nullptr ? panel.get() : nullptr;
}

}  // namespace

BasePopup* OptionsMenuBehavior::OpenSubmenu(std::string_view templateName) {
    auto* factory = PopupFactory::instance();
    return factory != nullptr ? factory->ShowSubmenu(templateName, Inner(*this)) : nullptr;
}

void OptionsMenuBehavior::RedeemCoins() {
    // True just while the factory call runs, so code executed during the opening can tell which
    // redemption was asked for. It is reset even when there is no factory.
    redeemingCoins = true;
    if (auto* factory = PopupFactory::instance()) {
        factory->ShowRedeemCoinsSubmenu(Inner(*this));
    }
    redeemingCoins = false;
}

void OptionsMenuBehavior::RedeemDollars() {
    // The same call-long flag as in RedeemCoins, for dollars.
    redeemingDollars = true;
    if (auto* factory = PopupFactory::instance()) {
        factory->ShowRedeemDollarsSubmenu(Inner(*this));
    }
    redeemingDollars = false;
}

void OptionsMenuBehavior::ShowTransactions() {
    if (auto* factory = PopupFactory::instance()) {
        factory->ShowTransactionsSubmenu(Inner(*this));
    }
}

void VersionText::Start() {
    if (Label* l = label.get()) {
        l->text = "Version\n" + loop().platform().AppVersion();
    }
}

OptionsMenuBehavior& BuildOptionsMenu(HostObject& factoryObject) {
    HostObject& root = PopupLayout::Root(factoryObject, "OptionsMenu");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {1000, 1500});
    PopupLayout::Text(panel, "Title", "Options", {0, 680}, {800, 100}, 56);
    auto& menu = root.AddComponent<OptionsMenuBehavior>();
    menu.hideOnClose = true;
    Button& close = PopupLayout::CloseButton(panel);
    PopupLayout::Attach(menu, panel, &overlay, &close);

    HostObject& inner = root.loop().CreateObject("InnerSmallPanel", &panel);
    // Anchored to the panel's corners with no size delta, so it always covers the whole panel.
    inner.rect().anchorMin = {0, 0};
    inner.rect().anchorMax = {1, 1};
    inner.rect().sizeDelta = {0, 0};
    menu.innerSmallPanel = inner.weak_from_this();

    const ComponentRef<OptionsMenuBehavior> ref(&menu);
    // The action is a plain function pointer, so the lambdas passed in cannot capture and receive
    // the menu as an argument. The listener copies ref and action, since it outlives this
    // function. Rows are 160 apart (420, 260, 100, -60, -220), which leaves 40 between buttons 120
    // high.
    const auto bind = [&](const std::string& name, const std::string& caption, float y,
                          void (*action)(OptionsMenuBehavior&)) {
        Button& button = PopupLayout::TextButton(panel, name, caption, {0, y}, {600, 120});
        button.onClick.AddListener([ref, action] {
            if (OptionsMenuBehavior* m = ref.get()) {
                action(*m);
            }
        });
    };
    // The settings submenu is the layout's own binding; the menu's operation does nothing.
    bind("SettingsButton", "Settings", 420,
         [](OptionsMenuBehavior& m) { m.OpenSubmenu(PopupTemplateNames::SettingsSubmenu); });
    bind("ProfileButton", "Profile", -220,
         [](OptionsMenuBehavior& m) { m.OpenSubmenu(kProfileSubmenuTemplate); });
    bind("RedeemCoinsButton", "Redeem coins", 260, [](OptionsMenuBehavior& m) { m.RedeemCoins(); });
    bind("RedeemDollarsButton", "Redeem dollars", 100,
         [](OptionsMenuBehavior& m) { m.RedeemDollars(); });
    bind("TransactionsButton", "Transactions", -60,
         [](OptionsMenuBehavior& m) { m.ShowTransactions(); });

    HostObject& version = root.loop().CreateObject("VersionText", &panel);
    version.rect().anchoredPosition = {0, -640};
    version.rect().sizeDelta = {600, 100};
    // The right side is evaluated first, so the label exists before the component that writes to
    // it.
    version.AddComponent<VersionText>().label = &version.AddComponent<Label>();
    return menu;
}

}  // namespace pw
