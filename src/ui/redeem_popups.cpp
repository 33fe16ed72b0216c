/*
 * Builds the redeem and transactions popups in code and registers their builders as factory
 * templates. The pages share one frame of overlay, panel, close button and title, and the two
 * currency pages add a button whose tap ends in a simple message popup. Messages go through the
 * current PopupFactory, so a tap shows nothing while there is none. The transactions page shows no
 * message; its button opens the status window instead.
 */
#include "ui/redeem_popups.h"

#include "core/global_callbacks.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"
#include "ui/window_open.h"

namespace pw {
namespace {

void ShowMessage(const std::string& text) {
    if (PopupFactory* popups = PopupFactory::instance()) {
        popups->ShowSimplePopup("", text);
    }
}

template <class Submenu>
Submenu& BuildSubmenu(HostObject& parent, const std::string& name, const std::string& title) {
    HostObject& root = PopupLayout::Root(parent, name);
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {900, 900});
    Button& close = PopupLayout::CloseButton(panel);
    // The component goes on the root, while the panel and both buttons it is attached to are built
    // first, because Attach takes them as arguments.
    auto& submenu = root.AddComponent<Submenu>();
    PopupLayout::Attach(submenu, panel, &overlay, &close);
    submenu.title = &PopupLayout::Text(panel, "Title", title, {0, 360}, {760, 100}, 48);
    submenu.overlayDismissesPopUp = true;
    return submenu;
}

template <class Submenu>
Submenu& BuildRedeemPage(HostObject& parent, const std::string& name, const std::string& title,
                         bool coinsOrDollars) {
    auto& submenu = BuildSubmenu<Submenu>(parent, name, title);
    // BuildSubmenu has attached the panel by now. mainPanel is a weak reference, so this works
    // only while the panel object lives, which it does as part of the page just built.
    HostObject& panel = *submenu.mainPanel.lock();
    Button& button = PopupLayout::TextButton(panel, "RedeemCard", "Redeem", {0, -100}, {420, 140});
    auto& card = button.gameObject().AddComponent<RedeemCard>();
    card.coinsOrDollars = coinsOrDollars;
    // The listener keeps a ComponentRef instead of the raw reference, so a tap after the card is
    // gone does nothing. It reads coinsOrDollars at the tap, so a later change of the field still
    // counts.
    button.onClick.AddListener([self = ComponentRef<RedeemCard>(&card)] {
        if (RedeemCard* c = self.get()) {
            c->OnClick(c->coinsOrDollars);
        }
    });
    return submenu;
}

}  // namespace

void PayoutVisualItemEmpty::ExplainLocked() {
    ShowMessage(lockedText);
}

std::string RedeemCard::NotEnoughText(bool coinsOrDollars) {
    // The flag picks the icon inside the text: true gives sprite 1 for coins, false gives sprite 0
    // for dollars.
    return std::string("You don't have enough ") +
           (coinsOrDollars ? "<sprite index=1>!" : "<sprite index=0>!");
}

void RedeemCard::OnClick(bool coinsOrDollars) {
    ShowMessage(NotEnoughText(coinsOrDollars));
}

RedeemCoinsSubmenu& BuildRedeemCoinsSubmenu(HostObject& parent) {
    return BuildRedeemPage<RedeemCoinsSubmenu>(parent, "RedeemCoinsSubmenu", "Redeem coins", true);
}

RedeemDollarsSubmenu& BuildRedeemDollarsSubmenu(HostObject& parent) {
    return BuildRedeemPage<RedeemDollarsSubmenu>(parent, "RedeemDollarsSubmenu", "Redeem dollars",
                                                 false);
}

TransactionsSubmenu& BuildTransactionsSubmenu(HostObject& parent) {
    auto& submenu =
        BuildSubmenu<TransactionsSubmenu>(parent, "TransactionsSubmenu", "Transactions");
    HostObject& panel = *submenu.mainPanel.lock();
    PopupLayout::Text(panel, "Description", "Your payout requests and where they stand.", {0, 120},
                      {760, 200});
    Button& button =
        PopupLayout::TextButton(panel, "StatusButton", "Show status", {0, -150}, {420, 140});
    auto& open = button.gameObject().AddComponent<WindowOpen>();
    open.screen = ScreenEnum::PayoutStatus;
    // Ties the page to its button, so that one tap both opens the status window and closes this
    // popup.
    open.popupToClose = &submenu;
    return submenu;
}

void RegisterRedeemSubmenuTemplates() {
    // The explicit return type matters in these lambdas: a deduced one would drop the reference
    // and return the page by value.
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::RedeemCoinsSubmenu),
        [](HostObject& parent) -> BasePopup& { return BuildRedeemCoinsSubmenu(parent); });
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::RedeemDollarsSubmenu),
        [](HostObject& parent) -> BasePopup& { return BuildRedeemDollarsSubmenu(parent); });
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::TransactionsSubmenu),
        [](HostObject& parent) -> BasePopup& { return BuildTransactionsSubmenu(parent); });
}

}  // namespace pw
