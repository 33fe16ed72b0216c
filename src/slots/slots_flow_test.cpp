/*
 * Runs the slots screen on a simulated frame loop to check spins, ad spins, the entry button and
 * the slide between two machines. The fixture tests call Start with a table that forces one row,
 * act on the machine, advance the loop, then compare inventory counts, save fields or positions.
 * The entry button cases need no slots screen: they load a save and build just the button and a
 * blocker.
 */
#include <gtest/gtest.h>

#include "slots/slots_fixture.h"
#include "slots/slots_transition.h"
#include "testing/service_fakes.h"
#include "wheel/spinning_wheel.h"

namespace pw::testing {
namespace {

TEST_F(SlotsFixture, ClosingTheMachineMidSpinStillPaysTheSpin) {
    Start(SlotsConfig(4), 3, 0, SymbolType::Star);
    // Read before the spin, because the test checks the growth of 100 and not an absolute jackpot.
    const std::int32_t jackpot = Saved().luckySlots.jackpot;
    Machine().Spin(static_cast<int>(SpinMode::needOnlyCurrency));
    host().RunFor(2);
    ASSERT_TRUE(Machine().spinning());
    EXPECT_FALSE(Machine().buttonsOn());
    // Hiding the object cuts the running spin short, so the reward has to be settled without the
    // reels finishing. Row 4 pays 10 * 4 + 10 = 50 coins, and its symbol is the target, which adds
    // the minigame items.
    Machine().gameObject().SetActive(false);
    host().RunFrames(2);
    EXPECT_FALSE(Machine().spinning());
    EXPECT_EQ(Count(Currency::Coin), 50);
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 3);  // row 4 shows Star
    EXPECT_EQ(Saved().luckySlots.jackpot, jackpot + 100);
    // Shown again, it is ready for the next spin with nothing paid twice.
    Machine().gameObject().SetActive(true);
    host().RunFor(1);
    EXPECT_TRUE(Machine().buttonsOn());
    EXPECT_EQ(Count(Currency::Coin), 50);
}

TEST_F(SlotsFixture, SpinsAreIgnoredWhileOneRuns) {
    Start(SlotsConfig(4), 3);
    Machine().Spin(static_cast<int>(SpinMode::needOnlyCurrency));
    host().RunFrames(2);
    // The first spin is still running here. This call must neither spend nor count: 3 spins become
    // 2, and played is 1.
    Machine().Spin(static_cast<int>(SpinMode::needOnlyCurrency));
    ASSERT_TRUE(host().RunUntil([&] { return !Machine().spinning(); }, 30.0));
    EXPECT_EQ(Count(Currency::LuckySlots), 2);
    EXPECT_EQ(Saved().luckySlots.played, 1);
}

TEST_F(SlotsFixture, AdSpinsGoThroughTheAdAndSpendASpinWhenAsked) {
    Start(SlotsConfig(0), 2);
    // Declared before the fake, whose handler captures it by reference, so it outlives that
    // handler.
    std::function<void()> completed;
    testing::FakeAds ads;
    ads.watch = [&](const std::string& placement, std::function<void()> done,
                    std::function<void()>) {
        EXPECT_EQ(placement, "lucky_slots");
        // Keeping the callback instead of calling it holds the test between asking for the ad and
        // its end, where the machine must not be spinning yet.
        completed = std::move(done);
    };
    Machine().Spin(static_cast<int>(SpinMode::needCurrencyAndAds));
    ASSERT_TRUE(completed);
    EXPECT_FALSE(Machine().spinning());
    completed();
    EXPECT_TRUE(Machine().spinning());
    ASSERT_TRUE(host().RunUntil([&] { return !Machine().spinning(); }, 30.0));
    // This mode spends a spin besides the ad: 2 become 1.
    EXPECT_EQ(Count(Currency::LuckySlots), 1);
    // Cleared so that the next assertion proves the second spin asked for an ad of its own.
    completed = nullptr;
    Machine().Spin(static_cast<int>(SpinMode::needOnlyAds));
    ASSERT_TRUE(completed);
    completed();
    ASSERT_TRUE(host().RunUntil([&] { return !Machine().spinning(); }, 30.0));
    // An ads-only spin leaves the count at 1. Both spins drew row 0, which pays 10 coins, hence 20
    // in all.
    EXPECT_EQ(Count(Currency::LuckySlots), 1);
    EXPECT_EQ(Count(Currency::Coin), 20);
}

TEST_F(SlotsFixture, TheMinigameButtonsAreIgnoredWhileAWheelSpins) {
    Start(SlotsConfig(0));
    // Without a payout in the save the entry button would hide itself when enabled, and the checks
    // below would fail for that reason.
    Saved().madePayout = true;
    HostObject& panel = *screen_.root->parent();
    LuckySlotsButton& entry = BuildLuckySlotsEntry(loop(), panel, Machine());
    (void)entry;
    Machine().CloseMinigame();
    EXPECT_FALSE(Machine().gameObject().activeSelf());
    EXPECT_TRUE(Machine().myButton.lock()->activeSelf());
    SpinningWheel::isWheelSpinning = true;
    Machine().OpenMinigame();
    EXPECT_FALSE(Machine().gameObject().activeSelf());
    // The flag is static and outlives the test, so it must be reset. The check above is an EXPECT,
    // which lets this line run even when it fails.
    SpinningWheel::isWheelSpinning = false;
    Machine().OpenMinigame();
    EXPECT_TRUE(Machine().gameObject().activeSelf());
    EXPECT_FALSE(Machine().myButton.lock()->activeSelf());
}

// One row of button conditions and the outcome. `blocked` means the blocking object is active,
// which leaves the button visible.
struct EntryCase {
    bool madePayout;
    bool enabledFromStart;
    bool blocked;
    bool visible;
};

class LuckySlotsButtonTest : public FeatureSaveFixture,
                             public ::testing::WithParamInterface<EntryCase> {};

TEST_P(LuckySlotsButtonTest, ShowsOnlyAfterAFirstPayoutUnlessForced) {
    const EntryCase c = GetParam();
    SaveObject save = SaveObject::CreateNew();
    save.madePayout = c.madePayout;
    LoadAll(std::move(save));
    HostObject& blocker = loop().CreateObject("Blocker");
    blocker.SetActive(c.blocked);
    HostObject& object = loop().CreateObject("Entry");
    // Off while the component is added and filled in, so that OnEnable first runs with its fields
    // set.
    object.SetActive(false);
    LuckySlotsButton& button = object.AddComponent<LuckySlotsButton>();
    button.enabledFromStart = c.enabledFromStart;
    button.blockingObjects = {blocker.weak_from_this()};
    object.SetActive(true);
    // Hiding happens in a routine, so a few frames must pass before the result is read.
    host().RunFrames(3);
    EXPECT_EQ(object.activeSelf(), c.visible);
}

// The first row is the one that hides the button; each other row changes a single condition, and
// that alone keeps it visible.
INSTANTIATE_TEST_SUITE_P(Cases, LuckySlotsButtonTest,
                         ::testing::Values(EntryCase{false, false, false, false},
                                           EntryCase{true, false, false, true},
                                           EntryCase{false, true, false, true},
                                           EntryCase{false, false, true, true}));

TEST_F(SlotsFixture, TheTransitionSlidesTheMachinesAndBringsTheMinigameBackLast) {
    Start(SlotsConfig(0));
    HostObject& root = loop().CreateObject("TwoMachines");
    // Makes an empty object that serves as a position marker and hands back a weak reference, the
    // form the transition's fields take.
    auto at = [&](const std::string& name, Vec2 position) {
        HostObject& o = loop().CreateObject(name, &root);
        o.rect().anchoredPosition = position;
        return o.weak_from_this();
    };
    SlotsTransition& t = root.AddComponent<SlotsTransition>();
    t.middlePosition = at("Middle", {0, 0});
    t.leftPosition = at("Left", {-1080, 0});
    t.rightPosition = at("Right", {1080, 0});
    t.luckySlots = &Machine();
    t.minigame = at("Minigame", {0, -600});
    t.minigameOut = at("MinigameOut", {0, -1500});
    // The same place as the minigame's starting position, so a move away and back must end where
    // it began.
    t.minigameIn = at("MinigameIn", {0, -600});
    HostObject& picture = loop().CreateObject("Backdrop", &root);
    Image& backdrop = picture.AddComponent<Image>();
    t.imagesToFade = {&backdrop};
    t.luckyColors = {Color{1, 0, 0, 1}};
    t.superColors = {Color{0, 0, 1, 1}};

    t.MoveToSuper();
    // Long enough for the whole move: the machine is at the left marker, the minigame at its out
    // marker and the backdrop in the blue of superColors.
    host().RunFor(1.0);
    EXPECT_FLOAT_EQ(Machine().gameObject().rect().anchoredPosition.x, -1080);
    EXPECT_FLOAT_EQ(t.minigame.lock()->rect().anchoredPosition.y, -1500);
    EXPECT_FLOAT_EQ(backdrop.color.b, 1);

    t.MoveToLucky();
    // Just past half the duration the minigame must still be at -1500, which shows that its return
    // comes late in the move. After one more second it is back at -600.
    host().RunFor(t.duration * 0.5 + 0.1);
    EXPECT_FLOAT_EQ(t.minigame.lock()->rect().anchoredPosition.y, -1500);
    host().RunFor(1.0);
    EXPECT_FLOAT_EQ(t.minigame.lock()->rect().anchoredPosition.y, -600);
    EXPECT_FLOAT_EQ(Machine().gameObject().rect().anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(backdrop.color.r, 1);
}

}  // namespace
}  // namespace pw::testing
