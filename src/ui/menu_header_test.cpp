/*
 * Checks the header and its currency counters against a real widget tree made by BuildMenuHeader.
 * Tests change the inventory, tier or wallet, raise the matching global notification, advance
 * frames where a routine or a count needs time, and then read label texts and fill amounts. The
 * expected numbers rest on the level table the fixture loads, where the first level needs 1000
 * coins and the second 5000.
 */
#include "ui/menu_header.h"

#include <gtest/gtest.h>

#include "core/global_callbacks.h"
#include "ui/currency_display.h"
#include "ui/menu_header_layout.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class MenuHeaderTest : public testing::ShellFixture {
  protected:
    // Call after LoadShell: the three frames let the header's waiting routine find the services
    // and finish its first draw.
    MenuHeaderParts Build() {
        HostObject& canvas = loop().CreateObject("Canvas");
        MenuHeaderParts parts = BuildMenuHeader(canvas);
        host().RunFrames(3);
        return parts;
    }
    // Changes the stored balance first and then notifies, because the header rereads the inventory
    // when the notification arrives.
    static void AddCoins(double amount) {
        InventoryManager::instance()->AddAmount(Currency::Coin, amount, "wheel");
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Coin, amount));
    }
    static std::string Text(const ComponentRef<Label>& label) { return label->text; }
};

// The header is built before the shell is loaded, so five frames pass without a draw. Loading the
// services afterwards must be enough for it to appear, with no further call on the header.
TEST_F(MenuHeaderTest, WaitsForTheServicesItReads) {
    HostObject& canvas = loop().CreateObject("Canvas");
    MenuHeaderParts parts = BuildMenuHeader(canvas);
    host().RunFrames(5);
    EXPECT_FALSE(parts.header->shown());
    EXPECT_EQ(Text(parts.header->curLevel), "");

    LoadShell();
    host().RunFrames(2);
    EXPECT_TRUE(parts.header->shown());
    EXPECT_EQ(Text(parts.header->curLevel), "1");
    EXPECT_EQ(Text(parts.header->nextLevel), "Level 2");
    EXPECT_EQ(Text(parts.header->nextPrize), "$25");
    EXPECT_EQ(Text(parts.header->nextLevelCoins), "1000");
}

TEST_F(MenuHeaderTest, ProgressFollowsCoinsAndStaysFullAboveTheNeed) {
    LoadShell();
    MenuHeaderParts parts = Build();
    EXPECT_FLOAT_EQ(parts.header->progressBar->fillAmount, 0);
    struct Case {
        double add;
        float fill;
    };
    // The amounts add up: 250, then 1000, then 1400 coins against a need of 1000. The raw ratios
    // 0.25, 1 and 1.4 become fills of 0.25, 1 and 1.
    for (const Case c : {Case{250, 0.25f}, Case{750, 1.0f}, Case{400, 1.0f}}) {
        AddCoins(c.add);
        host().RunFrames(1);
        EXPECT_FLOAT_EQ(parts.header->progressBar->fillAmount, c.fill) << "after +" << c.add;
    }
}

TEST_F(MenuHeaderTest, LastTierShowsTheMaxElementAndReadsNoRowPastTheTable) {
    SaveObject save = SaveObject::CreateNew();
    LoadShell(save);
    // Set before building, so the very first draw already sees the last tier.
    BasicCardSaveManager::instance()->SetTier(2);
    MenuHeaderParts parts = Build();
    EXPECT_EQ(Text(parts.header->curLevel), "3");
    // The next level label still counts on from the tier, 2 + 2 = 4, although no further prize is
    // shown.
    EXPECT_EQ(Text(parts.header->nextLevel), "Level 4");
    EXPECT_FALSE(parts.header->nextLevelTopPrize.lock()->activeSelf());
    EXPECT_FALSE(parts.header->softCurrencyDivider.lock()->activeSelf());
    EXPECT_FALSE(parts.header->nextLevelCoins->gameObject().activeSelf());
    EXPECT_TRUE(parts.header->nextLevelTopPrizeMax.lock()->activeSelf());
    EXPECT_EQ(Text(parts.header->nextPrize), "");
}

TEST_F(MenuHeaderTest, LevelupRefreshesLevelAndRemainingCoins) {
    LoadShell();
    MenuHeaderParts parts = Build();
    AddCoins(1200);
    // Moving up a tier leaves the 1200 coins in place. Against the new need of 5000 that is 3800
    // left and a fill of 1200/5000 = 0.24.
    BasicCardSaveManager::instance()->IncrementTier();
    GlobalCallbacks::LevelupDlg.NotifyAction();
    EXPECT_EQ(Text(parts.header->curLevel), "2");
    EXPECT_EQ(Text(parts.header->nextPrize), "$100");
    EXPECT_EQ(Text(parts.header->untillNextLevel), "<size=50><sprite index=1></size>3800");
    EXPECT_FLOAT_EQ(parts.header->progressBar->fillAmount, 0.24f);
}

TEST_F(MenuHeaderTest, CountersFollowEveryCurrencyChange) {
    LoadShell();
    MenuHeaderParts parts = Build();
    // Gives the counter's opening animation time to finish, so the checks below start from a
    // settled 0.
    host().RunFor(1);
    // The coin counter starts from the coins still needed and counts to the amount.
    const std::string coin = "<sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) + "> ";
    EXPECT_EQ(parts.coins->currencyText->text, coin + "0");
    EXPECT_EQ(parts.dollars->dollarText->text, "0.00");

    AddCoins(300);
    host().RunFrames(2);
    EXPECT_NE(parts.coins->currencyText->text, coin + "300");  // still counting
    host().RunFor(1);
    EXPECT_EQ(parts.coins->currencyText->text, coin + "300");

    // A value of 0 is shown at once, without a count.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Coin, 0));
    // Read without advancing a frame, which is what proves there is no count.
    EXPECT_EQ(parts.coins->currencyText->text, coin + "0");

    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Dollar, 12.5));
    EXPECT_EQ(parts.dollars->dollarText->text, "12.50");

    // Vouchers show the server wallet, whatever the notification says.
    wallet.wallet = 77;
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Voucher, 5));
    // Matches just the end of the text, so the test does not depend on the icon's size or sprite
    // number.
    EXPECT_NE(parts.vouchers->currencyText->text.find("</size> 77"), std::string::npos)
        << parts.vouchers->currencyText->text;
    // Before the backend has answered the wallet is unknown: no vouchers are shown.
    wallet.wallet = -1;
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Voucher, 0));
    EXPECT_NE(parts.vouchers->currencyText->text.find("</size> 0"), std::string::npos)
        << parts.vouchers->currencyText->text;
}

// Format works on a bare display with no host object or shell, so this needs no fixture. The cases
// cover whole coins, dollars rounded to two decimals (3.456 to "3.46"), and the voucher icon's
// extra size tag.
TEST(CurrencyDisplayFormat, SymbolsAndDecimalsPerCurrency) {
    struct Case {
        Currency currency;
        bool symbol;
        double value;
        std::string text;
    };
    const Case cases[] = {
        {Currency::Coin, false, 1234, "1234"},
        {Currency::Dollar, false, 3.456, "3.46"},
        {Currency::Coin, true, 5,
         "<sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) + "> 5"},
        {Currency::Voucher, true, 9,
         "<size=82.5><sprite index=" + std::to_string(SpriteIndex(Currency::Voucher)) +
             "></size> 9"},
    };
    for (const Case& c : cases) {
        CurrencyDisplay display;
        display.myCurrency = c.currency;
        display.includeSymbol = c.symbol;
        EXPECT_EQ(display.Format(c.value), c.text);
    }
}

}  // namespace
}  // namespace pw
