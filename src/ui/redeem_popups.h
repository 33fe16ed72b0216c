#pragma once

#include <string>

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A place of the payout options that holds no option yet.
class PayoutVisualItemEmpty : public Component {
  public:
    static constexpr const char* lockedText = "Scratch more cards to discover awesome prizes!";

    void ExplainLocked();
};

// A redeem button whose currency the player does not hold enough of.
class RedeemCard : public Component {
  public:
    bool coinsOrDollars = true;  // the argument its button passes

    static std::string NotEnoughText(bool coinsOrDollars);
    void OnClick(bool coinsOrDollars);
};

// The options menu's redeem and transaction pages: popups with a title and nothing of their
// own beyond their content.
class RedeemSubmenu : public BasePopup {
  public:
    ComponentRef<Label> title;

  protected:
    void CleanUp() override {}
};

class RedeemCoinsSubmenu : public RedeemSubmenu {};
class RedeemDollarsSubmenu : public RedeemSubmenu {};
class TransactionsSubmenu : public RedeemSubmenu {};

// Coins and dollars each get a redeem card; the transactions page leads to the status window.
RedeemCoinsSubmenu& BuildRedeemCoinsSubmenu(HostObject& parent);
RedeemDollarsSubmenu& BuildRedeemDollarsSubmenu(HostObject& parent);
TransactionsSubmenu& BuildTransactionsSubmenu(HostObject& parent);
// Makes the factory's redeem and transactions templates these.
void RegisterRedeemSubmenuTemplates();

}  // namespace pw
