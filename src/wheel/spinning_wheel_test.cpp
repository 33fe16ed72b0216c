/*
 * Drives a wheel through real spins on a simulated host and checks where the disc stops, what is
 * paid and when ticks, lights and highlights happen. A typical test starts the wheel with a chosen
 * configuration and tier, taps the spin button, then runs the host until the card flow records a
 * play. That is the moment to inspect the landing, because half a second later the wheel draws and
 * lays out the next reward. Tests that need another spin first run until idle, since a tap during
 * the payout is queued instead of starting at once.
 */
#include "wheel/spinning_wheel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/log.h"
#include "wheel/wheel_test_fixture.h"

namespace pw {
namespace {

// Shared base of the wheel tests. It adds the expected rewards of a slice row, so cells can be
// compared with the generator instead of with what the wheel put on them.
class SpinningWheelTest : public testing::WheelFixture {
  protected:
    // The rewards of row `row` of the current tier's slice.
    std::vector<CurrencyValue> SliceRewards(int tier, int row) {
        return RewardGenerator::instance()
            ->GetTierRewards(tier)[static_cast<std::size_t>(row)]
            .item.rewards;
    }
};

// The seed varies which rewards are drawn, and the tier selects the slice they come from.
struct SeedAndTier {
    std::uint64_t seed;
    int tier;
};

class SpinLandingTest : public SpinningWheelTest,
                        public ::testing::WithParamInterface<SeedAndTier> {};

TEST_P(SpinLandingTest, EverySpinStopsWithTheDrawnCellUnderThePointer) {
    HeadlessOptions options = DefaultOptions();
    options.seed = GetParam().seed;
    // The seed has to be in place before Start, because the first reward is already drawn when
    // Start returns.
    Restart(options);
    const int tier = GetParam().tier;
    Start(testing::WheelConfig(3), tier);

    std::vector<std::int32_t> drawn;
    for (int spin = 0; spin < 4; ++spin) {
        // Copied before the tap: once the spin has paid out, Init overwrites playResult with the
        // next draw.
        const FeaturePlayedResult before = Wheel().playResult;
        const std::int32_t r = before.rewardIndex;
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 16);
        drawn.push_back(r);
        // The drawn reward is on its cell before the wheel moves.
        EXPECT_EQ(Wheel().cells[static_cast<std::size_t>(r)]->GetRewards(), before.rewardList);
        EXPECT_EQ(before.rewardList, SliceRewards(tier, r));

        const std::size_t playsBefore = Flow().plays.size();
        Tap();
        // The play comes about 6.5 seconds after the tap, so ten seconds leave room for it while a
        // wheel that never pays still fails.
        ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() > playsBefore; }, 10));
        // At the moment of the play: the drawn cell sits under the pointer.
        float angle = 0;
        // With 16 cells for 16 rewards the cell index equals the reward index, so r needs no
        // modulo here.
        EXPECT_EQ(CellUnderPointer(&angle), r) << "spin " << spin;
        // The last curve evaluation falls up to a frame before the end, so the angle is close to
        // zero but not exactly zero. One frame early in six seconds leaves (1/360) cubed of the
        // turn, about 0.00005 degrees of some 2400; float rounding adds a little more.
        EXPECT_LT(std::fabs(angle), 0.05f);
        EXPECT_EQ(Wheel().currentFocusedIndex, r);
        EXPECT_TRUE(Wheel().cells[static_cast<std::size_t>(r)]->isFocused);
        ASSERT_EQ(Flow().plays.size(), playsBefore + 1);
        EXPECT_EQ(Flow().plays.back(), before);
        ASSERT_TRUE(RunUntilIdle());
        // Running on through the relabelling shows that drawing the next reward does not pay by
        // itself.
        EXPECT_EQ(Flow().plays.size(), playsBefore + 1) << "one play per spin";
    }
    // Seeds differ in what they draw, so the table covers many cells.
    (void)drawn;
}

INSTANTIATE_TEST_SUITE_P(SeedsAndTiers, SpinLandingTest,
                         ::testing::Values(SeedAndTier{1, 0}, SeedAndTier{2, 0}, SeedAndTier{3, 1},
                                           SeedAndTier{4, 1}, SeedAndTier{5, 2}, SeedAndTier{6, 2},
                                           SeedAndTier{7, 0}, SeedAndTier{8, 2}));

// The drawn value is an index into the slice of 16 rewards, so it may be larger than the number of
// cells.
struct LayoutCase {
    int cells;
    int drawn;
};

class CellLayoutTest : public SpinningWheelTest,
                       public ::testing::WithParamInterface<LayoutCase> {};

// Fewer cells than rewards: the wheel shows a window of consecutive rewards holding the drawn
// one, on cell drawn mod cells, and lands there.
TEST_P(CellLayoutTest, TheDrawnRewardSitsOnItsCellAndTheWheelLandsThere) {
    const auto [nCells, r] = GetParam();
    Start(testing::WheelConfig(2, r), 1, WheelLayout{nCells, 8});
    ASSERT_EQ(Wheel().nCells, nCells);
    EXPECT_FLOAT_EQ(Wheel().anglePerCell, 360.0f / static_cast<float>(nCells));
    ASSERT_EQ(Wheel().playResult.rewardIndex, r);

    const int k = r % nCells;
    for (int i = 0; i < nCells; ++i) {
        // The window begins at r - k and wraps at the end of the slice. With 12 cells and reward
        // 13, k is 1, so the cells show 12 to 15 and then 0 to 7.
        const int shown = (r - k + i) % 16;
        EXPECT_EQ(Wheel().cells[static_cast<std::size_t>(i)]->GetRewards(), SliceRewards(1, shown))
            << "cell " << i;
    }
    EXPECT_EQ(Wheel().cells[static_cast<std::size_t>(k)]->GetRewards(), SliceRewards(1, r));

    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    // The pointer reports a cell, not a reward: reward 13 on 8 cells lands on cell 5.
    EXPECT_EQ(CellUnderPointer(), k);
    EXPECT_EQ(Flow().plays.front().rewardList, SliceRewards(1, r));
}

// The cases cover a full wheel, windows inside the slice and windows that wrap. With 5 cells and
// reward 15 the drawn one sits on cell 0, followed by rewards 0 to 3.
INSTANTIATE_TEST_SUITE_P(Layouts, CellLayoutTest,
                         ::testing::Values(LayoutCase{16, 13}, LayoutCase{8, 13}, LayoutCase{8, 2},
                                           LayoutCase{12, 13}, LayoutCase{5, 15},
                                           LayoutCase{16, 0}));

TEST_F(SpinningWheelTest, CellTextsListEveryRewardOnItsOwnLine) {
    Start(testing::WheelConfig(1, 3), 0);
    const SpinCell& cell = *Wheel().cells[3];
    EXPECT_EQ(cell.rewardText->text,
              CurrencyValueExtensions::GetString(testing::RowRewards(0, 3)[0]) + "\n" +
                  CurrencyValueExtensions::GetString(testing::RowRewards(0, 3)[1]) + "\n");
    // Cell pictures alternate through the layout's list.
    EXPECT_EQ(Wheel().cells[0]->background->sprite, "wheel_cell_light");
    EXPECT_EQ(Wheel().cells[1]->background->sprite, "wheel_cell_dark");
    EXPECT_EQ(Wheel().cells[2]->background->sprite, "wheel_cell_light");
}

TEST_F(SpinningWheelTest, RelabelledCellsPopInOneAfterAnother) {
    Start(testing::WheelConfig(1, 3), 0);
    // Init lays the cells out again, which restarts their pop-in from scale zero.
    Wheel().Init(Currency::Coin, Wheel().spinParams, Wheel().rewards);
    auto scale = [&](std::size_t i) { return Wheel().cells[i]->gameObject().rect().localScale.x; };
    EXPECT_FLOAT_EQ(scale(0), 0);
    EXPECT_FLOAT_EQ(scale(15), 0);
    // Cell i starts after 0.2 + 0.02 i seconds.
    host().RunFor(0.3);
    // Cell 0 has been growing since 0.2 seconds, while cell 15 waits until 0.5.
    EXPECT_GT(scale(0), 0);
    EXPECT_FLOAT_EQ(scale(15), 0);
    host().RunFor(1.0);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(scale(i), 1) << i;
    }
}

TEST_F(SpinningWheelTest, TheSecondSpinTurnsFromTheFirstLandingByTheSetAmount) {
    // Tier 0 always draws row 3 (the first landing), tier 1 row 11.
    Config config = testing::WheelConfig(1, 3);
    // Only tier 1 rows are copied over, so tier 0 keeps its single outcome, row 3.
    for (auto& row : testing::WheelConfig(2, 11).basicCardRewards) {
        if (row.tierId == 1) {
            config.basicCardRewards.push_back(row);
        }
    }
    Start(config, 0);
    HostObject& disc = *screen_.cellParent;
    const float start = disc.rect().rotationZ;
    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    const float afterFirst = disc.rect().rotationZ;
    // First spin from cell 0: 6 turns plus (0 + 16 - 3) cells.
    EXPECT_NEAR(start - afterFirst, 360 * 6 + 22.5f * 13, 0.01f);
    ASSERT_TRUE(RunUntilIdle());

    // The next draw comes from tier 1's slice.
    BasicCardSaveManager::instance()->SetTier(1);
    // The reward waiting after the first spin was drawn while tier 0 was current, so a new draw is
    // needed for tier 1 to count.
    Wheel().Init(Currency::Coin, Wheel().spinParams, Wheel().rewards);
    ASSERT_EQ(Wheel().playResult.rewardIndex, 11);
    // The spin reduces its start angle to within one turn before moving, so the expected start is
    // reduced the same way: -2452.5 becomes -292.5.
    const float beforeSecond = std::fmod(disc.rect().rotationZ, 360.0f);
    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 2; }, 10));
    // The wheel now starts from cell 3, so it turns 8 cells past six full turns: 2160 + 180 = 2340
    // degrees.
    EXPECT_NEAR(beforeSecond - disc.rect().rotationZ, 360 * 6 + 22.5f * (3 + 16 - 11), 0.01f);
    EXPECT_EQ(CellUnderPointer(), 11);
}

TEST_F(SpinningWheelTest, EachCellPassingThePointerTicksOnceWithARisingPitch) {
    Start(testing::WheelConfig(1, 5), 0);
    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    const auto dings = Dings();
    // The start cell, 96 cells of six turns, then 0 + 16 - 5 more, and the closing tick.
    const std::size_t passed = 1 + 96 + 11;
    // The exact count holds only if no cell is skipped between frames. The curve is steepest at
    // the start, 3 * 2407.5 / 6 = about 1204 degrees a second, or 20 degrees a frame at 60 frames
    // a second, which is less than the 22.5 of a cell.
    ASSERT_EQ(dings.size(), passed + 1);
    for (std::size_t i = 0; i < passed; ++i) {
        EXPECT_NEAR(dings[i].pitch, 1.0f + 0.01f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_NEAR(dings[i].volume, 0.7f * 0.7f, 1e-5f);  // the manager plays effects at 0.7
    }
    EXPECT_NEAR(dings.back().pitch, 1.0f + 0.01f * static_cast<float>(passed), 1e-4f);
    EXPECT_NEAR(dings.back().volume, 0.8f * 0.7f, 1e-5f);
    // Ticks follow the wheel: they come fast at first and slow down towards the end.
    const double firstGap = dings[2].at - dings[1].at;
    // Both gaps span a whole cell. The gap after the very first tick is left out because the start
    // cell is already centred and only half of it has to pass.
    const double lastGap = dings[passed - 1].at - dings[passed - 2].at;
    EXPECT_GT(lastGap, 5 * firstGap);
}

TEST_F(SpinningWheelTest, SpotLightsBlinkWhileTheWheelTurnsAndFadeOutAfter) {
    Start(testing::WheelConfig(1, 5), 0);
    ASSERT_EQ(Wheel().spotLights.size(), 16u);
    for (const SlotLight* light : Wheel().spotLights) {
        EXPECT_FALSE(light->isBlinking());
    }
    Tap();
    host().RunFor(0.1);
    // Lights with the first turn come on at once, the others one delay later.
    EXPECT_EQ(Wheel().spotLights[0]->GetComponent<Image>()->color, SlotLight::lit);
    EXPECT_EQ(Wheel().spotLights[1]->GetComponent<Image>()->color, SlotLight::unlit);
    host().RunFor(0.25);
    EXPECT_EQ(Wheel().spotLights[0]->GetComponent<Image>()->color, SlotLight::unlit);
    EXPECT_EQ(Wheel().spotLights[1]->GetComponent<Image>()->color, SlotLight::lit);
    for (const SlotLight* light : Wheel().spotLights) {
        EXPECT_TRUE(light->isBlinking());
    }
    // The lights are told to stop when the rotation ends, before the settle pause, and then need a
    // moment to fade.
    ASSERT_TRUE(host().RunUntil([&] { return !Wheel().spotLights[0]->isBlinking(); }, 10));
    host().RunFor(0.3);
    for (const SlotLight* light : Wheel().spotLights) {
        EXPECT_FALSE(light->isBlinking());
        EXPECT_FLOAT_EQ(light->GetComponent<Image>()->color.a, 0);
    }
}

TEST_F(SpinningWheelTest, ThePointerSwingsOnlyWhileTheWheelTurns) {
    Start(testing::WheelConfig(1, 5), 0);
    const RotationAnimation& pointer = *Wheel().indicatorAnimation.get();
    EXPECT_FALSE(pointer.isPlaying());
    Tap();
    host().RunFor(1);
    EXPECT_TRUE(pointer.isPlaying());
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    // The pointer is stopped before the half-second settle, so it is already at rest when the play
    // arrives.
    EXPECT_FALSE(pointer.isPlaying());
    EXPECT_FLOAT_EQ(pointer.gameObject().rect().rotationZ, 0);
}

TEST_F(SpinningWheelTest, OnlyTheLandingCellIsHighlighted) {
    Start(testing::WheelConfig(1, 9), 0);
    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    // Six turns bring all the cells past the pointer, so this also catches a highlight that stays
    // on after its cell has moved away.
    for (std::size_t i = 0; i < Wheel().cells.size(); ++i) {
        EXPECT_EQ(Wheel().cells[i]->secondBack->gameObject().activeSelf(), i == 9) << i;
    }
    // Relabelling for the next spin clears the highlight.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(Wheel().cells[9]->secondBack->gameObject().activeSelf());
}

TEST_F(SpinningWheelTest, TheSpinLastsItsDurationPlusASecondBeforeTheWheelIsRelabelled) {
    Start(testing::WheelConfig(1, 5), 0);
    const double started = loop().time();
    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return !Flow().plays.empty(); }, 10));
    // Rotation, then half a second to settle before the play.
    const double frame = 1.0 / 60;
    EXPECT_NEAR(Flow().playedAt.front() - started, 6.5, 4 * frame);
    // The wheel counts as stopped before the play is announced, but the routine goes on for
    // another half second until the next reward is laid out.
    EXPECT_FALSE(SpinningWheel::isWheelSpinning);
    EXPECT_TRUE(Wheel().spinInProgress());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_NEAR(loop().time() - started, 7.0, 5 * frame);
}

TEST_F(SpinningWheelTest, AWheelShownAgainStillLandsOnTheDrawnCell) {
    Start(testing::WheelConfig(1, 6), 0);
    Tap();
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(CellUnderPointer(), 6);

    GlobalCallbacks::OutOfCardsDlg.NotifyAction();
    host().RunFrames(2);
    GlobalCallbacks::OnShowLuckyWheel.NotifyAction();
    // Showing the wheel again resets the disc and places one cell per frame, about 17 frames for
    // 16 cells, so a second is ample before the next tap.
    host().RunFor(1);
    EXPECT_EQ(Wheel().currentFocusedIndex, 0);
    EXPECT_EQ(CellUnderPointer(), 0);

    Tap();
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 2; }, 10));
    EXPECT_EQ(CellUnderPointer(), 6);
}

TEST_F(SpinningWheelTest, ManySpinsKeepTheDiscWithinOneTurn) {
    Start(testing::WheelConfig(1, 15, 400), 0);
    for (int i = 0; i < 5; ++i) {
        Tap();
        ASSERT_TRUE(RunUntilIdle());
    }
    // The start angle is reduced to under one turn, and a spin from cell 15 back to cell 15 adds
    // six turns plus 16 cells, seven in all, hence the limit of eight. Without the reduction five
    // spins would add up to about 34 turns.
    EXPECT_LT(std::fabs(screen_.cellParent->rect().rotationZ), 360.0f * 8);
    EXPECT_EQ(CellUnderPointer(), 15);
}

TEST_F(SpinningWheelTest, ATierWithoutItsSliceHasNoWheelToSpin) {
    Log::Clear();
    Start(testing::WheelConfig(1), 4);
    EXPECT_FALSE(Wheel().hasDrawnReward());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "the next spin cannot be drawn"));
    SpinningWheel::SetIsAutoSpin(true);
    // The tap makes the wheel try one more draw through Init; when that fails too, it refuses the
    // spin and turns auto-spin off.
    Tap();
    // Longer than the 6.5 seconds a real spin needs to reach its play, so an unwanted one would
    // show up.
    host().RunFor(8);
    EXPECT_TRUE(Flow().plays.empty());
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "the spin is refused"));
}

TEST_F(SpinningWheelTest, TheDefaultCurveRunsFromZeroToExactlyOne) {
    EXPECT_FLOAT_EQ(SpinningWheel::DefaultAngleCurve(0), 0);
    EXPECT_FLOAT_EQ(SpinningWheel::DefaultAngleCurve(1), 1);
    float last = 0;
    for (int i = 1; i <= 100; ++i) {
        const float v = SpinningWheel::DefaultAngleCurve(static_cast<float>(i) / 100);
        // Strict growth means the disc never stops or turns back midway. Even the last step, from
        // 0.999999 to 1, is large enough for a float to tell apart.
        EXPECT_GT(v, last);
        last = v;
    }
}

// The range excludes -180 and includes 180, so both spellings of half a turn give 180. Whole turns
// drop out and the sign stays: six turns and one cell backwards give -22.5.
TEST(SpinCellAngle, NormalisesIntoTheHalfOpenRange) {
    EXPECT_FLOAT_EQ(NormalizeDegrees(180), 180);
    EXPECT_FLOAT_EQ(NormalizeDegrees(-180), 180);
    EXPECT_FLOAT_EQ(NormalizeDegrees(540), 180);
    EXPECT_FLOAT_EQ(NormalizeDegrees(-190), 170);
    EXPECT_FLOAT_EQ(NormalizeDegrees(725), 5);
    EXPECT_FLOAT_EQ(NormalizeDegrees(-2160 - 22.5f), -22.5f);
}

}  // namespace
}  // namespace pw
