/*
 * Checks the display widgets by building small object trees in code, setting values or touching
 * the screen, and reading back fills, colours and texts. Work that runs as a routine or in Update,
 * such as building coins, animating a bar or polling the wallet, needs simulated frames or seconds
 * between the change and its check. Unanimated bar changes and highlight switches are checked at
 * once, with no frame in between.
 */
#include "ui/display_widgets.h"

#include <gtest/gtest.h>

#include "host/screen_space.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class DisplayWidgetsTest : public testing::ShellFixture {
  protected:
    // The object is inactive while the image, the label and the text mode are set, so activation
    // finds them all in place. The range stays at the default 0 to 500 unless a test changes it.
    ProgressBar& Bar(TextDisplayOptions text) {
        HostObject& object = loop().CreateObject("Bar");
        object.SetActive(false);
        auto& bar = object.AddComponent<ProgressBar>();
        bar.Background = &loop().CreateObject("Fill", &object).AddComponent<Image>();
        bar.progressText = &loop().CreateObject("Text", &object).AddComponent<Label>();
        bar.textDisplayOptions = text;
        object.SetActive(true);
        return bar;
    }
    // No frame runs in here, so the stack is returned before its coins are built; a test has to
    // run the host before it reads them. The stack holds the template and the start marker weakly,
    // and both live on as children of its object.
    CoinStack& Stack() {
        HostObject& object = loop().CreateObject("Stack");
        auto& stack = object.AddComponent<CoinStack>();
        HostObject& coin = loop().CreateObject("Coin", &object);
        coin.AddComponent<Image>().sprite = "coin";
        stack.coinImage = coin.weak_from_this();
        stack.startTr = loop().CreateObject("Start", &object).weak_from_this();
        return stack;
    }
    // A filled coin has the default colour and an empty one has emptyColor, so comparing with
    // Color{} counts the filled coins wherever they sit in the stack.
    static int Filled(const CoinStack& stack) {
        int n = 0;
        for (const auto& coin : stack.coins) {
            n += coin->color == Color{} ? 1 : 0;
        }
        return n;
    }
};

TEST_F(DisplayWidgetsTest, AProgressBarShowsItsShareAndIgnoresAnEmptyRange) {
    ProgressBar& percent = Bar(TextDisplayOptions::Percentage);
    // With the default range the share is 125 / 500 = 0.25.
    percent.SetValueCurrent(125, false);
    EXPECT_FLOAT_EQ(percent.FillAmount(), 0.25f);
    EXPECT_EQ(percent.progressText->text, "25 %");
    percent.SetValueCurrent(600, false);  // past the maximum: the text stops at 100
    EXPECT_EQ(percent.progressText->text, "100 %");

    // The animation takes 0.2 seconds by default, so it is still running right after the call and
    // over after the half second below, with the bar at 250 / 500 = 0.5.
    percent.SetValueCurrent(250, true);
    EXPECT_TRUE(percent.IsAnimRunning());
    host().RunFor(0.5);
    EXPECT_FALSE(percent.IsAnimRunning());
    EXPECT_FLOAT_EQ(percent.FillAmount(), 0.5f);

    // A minimum above zero shifts the share: (150 - 100) / (300 - 100) = 0.25.
    ProgressBar& outOf = Bar(TextDisplayOptions::MinOutOfMax);
    outOf.SetValueMin(100);
    outOf.SetValueMax(300);
    outOf.SetValueCurrent(150, false);
    EXPECT_EQ(outOf.progressText->text, "0.25 / 200");
    // The range is now 100 to 100, which leaves no span to divide by, so the fill keeps the 0.25
    // it had.
    outOf.SetValueMax(100);  // max = min: nothing changes
    outOf.SetValueCurrent(300, false);
    EXPECT_FLOAT_EQ(outOf.FillAmount(), 0.25f);

    ProgressBar& none = Bar(TextDisplayOptions::NoText);
    none.SetValueCurrent(10, false);
    EXPECT_FALSE(none.progressText->gameObject().activeSelf());
}

TEST_F(DisplayWidgetsTest, ACoinStackFillsFromTheBottomAndEmptiesFromTheTop) {
    LoadShell();
    CoinStack& stack = Stack();
    // Half of the 20 default coins makes 10, and filling from the bottom makes them indices 0 to
    // 9.
    stack.Fill(0.5f);  // asked before the coins exist: waits for them
    host().RunFor(1);
    ASSERT_TRUE(stack.isLoaded);
    ASSERT_EQ(stack.coins.size(), 20u);
    EXPECT_EQ(Filled(stack), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(stack.coins[static_cast<std::size_t>(i)]->color, Color{}) << i;
    }
    // Each coin sits 25 above the one below it.
    EXPECT_FLOAT_EQ(stack.coins[1]->gameObject().rect().anchoredPosition.y -
                        stack.coins[0]->gameObject().rect().anchoredPosition.y,
                    25);

    // The target drops from 10 coins to 5, so indices 9 down to 5 are emptied. Index 9 is a
    // multiple of the default speed 3, so the routine waits a frame right after it.
    stack.Fill(0.25f);
    host().RunFrames(1);
    // The top coin went first, a frame before the lower ones.
    EXPECT_EQ(stack.coins[9]->color, CoinStack::emptyColor);
    // Index 4 is the highest coin that a fill of 5 keeps.
    EXPECT_EQ(stack.coins[4]->color, Color{});
    host().RunFor(0.5);
    EXPECT_EQ(Filled(stack), 5);
    // Asking for the share already shown must neither add nor remove a coin.
    stack.Fill(0.25f);
    host().RunFor(0.5);
    EXPECT_EQ(Filled(stack), 5);
}

TEST_F(DisplayWidgetsTest, AMultiFillFollowsTheFingerAcrossItsImages) {
    HostObject& row = loop().CreateObject("Row");
    // Five stars, each 100 wide and centred at -200 to 200, cover the 500 wide row edge to edge,
    // so every position along it belongs to one star.
    row.rect().sizeDelta = {500, 100};
    row.AddComponent<Image>();
    auto& fill = row.AddComponent<UIMultiFill>();
    for (int i = 0; i < 5; ++i) {
        HostObject& star = loop().CreateObject("Star" + std::to_string(i), &row);
        star.rect().anchoredPosition = {-200.0f + 100.0f * static_cast<float>(i), 0};
        star.rect().sizeDelta = {100, 100};
        auto& image = star.AddComponent<Image>();
        // The stars don't take touches themselves, which leaves the press to the image of the row,
        // where UIMultiFill sits.
        image.raycastTarget = false;
        image.SetFillAmount(0);
        fill.fillImages.emplace_back(&image);
    }
    const Vec2 third = ScreenPosition(fill.fillImages[2]->gameObject());
    host().TouchDown(0, third);
    host().RunFrames(3);
    // The amount is a count and not an index: touching index 2 fills three images, and index 3
    // stays empty.
    EXPECT_EQ(fill.globalFillAmount, 3);
    EXPECT_FLOAT_EQ(fill.fillImages[2]->fillAmount, 1);
    EXPECT_FLOAT_EQ(fill.fillImages[3]->fillAmount, 0);
    // Sliding back without lifting the finger lowers the count too, here from 3 to 1.
    host().TouchMove(0, ScreenPosition(fill.fillImages[0]->gameObject()));
    host().RunFrames(3);
    EXPECT_EQ(fill.globalFillAmount, 1);
    host().TouchUp(0);
    host().RunFrames(3);
    EXPECT_FALSE(fill.followPointer);
}

TEST_F(DisplayWidgetsTest, PremiumAmountsFollowTheBackendOnceASecond) {
    wallet.wallet = 40;
    wallet.vault = 1000;
    HostObject& object = loop().CreateObject("Premium");
    // Reading starts in OnEnable, so the object stays inactive until both labels are set.
    object.SetActive(false);
    auto& premium = object.AddComponent<UI_ShowPremiumCurrencyAmounts>();
    premium.vaultAmount = &loop().CreateObject("Vault", &object).AddComponent<Label>();
    premium.walletAmount = &loop().CreateObject("Wallet", &object).AddComponent<Label>();
    object.SetActive(true);
    host().RunFrames(1);
    EXPECT_EQ(premium.vaultAmount->text, "Vault: 1000");
    EXPECT_EQ(premium.walletAmount->text, "Wallet: 40");
    wallet.wallet = 90;
    // Slightly more than the one-second interval, so that one more read falls within it.
    host().RunFor(1.1);
    EXPECT_EQ(premium.walletAmount->text, "Wallet: 90");
}

TEST_F(DisplayWidgetsTest, SimpleProgressBarHighlightsSwitchTogether) {
    HostObject& object = loop().CreateObject("Simple");
    auto& bar = object.AddComponent<SimpleProgressBar>();
    bar.fillProgress = &loop().CreateObject("Fill", &object).AddComponent<Image>();
    HostObject& glow = loop().CreateObject("Glow", &object);
    // The glow starts hidden so that ShowHighlight has a visible change to make.
    glow.SetActive(false);
    bar.highlights = {glow.weak_from_this()};
    bar.SetAmount(0.75f);
    EXPECT_FLOAT_EQ(bar.GetAmount(), 0.75f);
    bar.ShowHighlight();
    EXPECT_TRUE(glow.activeSelf());
    bar.HideHighlight();
    EXPECT_FALSE(glow.activeSelf());
}

}  // namespace
}  // namespace pw
