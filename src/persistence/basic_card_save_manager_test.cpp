#include "persistence/basic_card_save_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/timer_utility.h"
#include "persistence/feature_save_fixture.h"

namespace pw {
namespace {

using testing::Utc;

class BasicCardSaveManagerTest : public testing::FeatureSaveFixture {
  protected:
    BasicCardSaveManager& Basic() { return *BasicCardSaveManager::instance(); }
};

TEST_F(BasicCardSaveManagerTest, APlayedCardSpendsTheAllowanceAndAdvancesTheCadence) {
    LoadAll();
    Basic().AddAvailable(-1);
    Basic().AddPlayed(1);
    Basic().AddPlayed(2);
    EXPECT_EQ(Basic().GetAvailable(), 19);
    EXPECT_EQ(Basic().GetPlayed(), 3);
    EXPECT_EQ(Saved().basic.luckyIndex, 3);

    // The base entry point forwards to the same operation.
    static_cast<CommonSaveManager&>(Basic()).AddPlayed(1);
    EXPECT_EQ(Saved().basic.played, 4);
    EXPECT_EQ(Saved().basic.luckyIndex, 4);
}

TEST_F(BasicCardSaveManagerTest, CooldownEndsOneRefreshPeriodAfterTheGameClocksNow) {
    StartAt(Utc(2026, 3, 1, 12));
    LoadAll();
    // The server is two hours behind the device: the cooldown runs on the server's time.
    TimerUtility::SetServerDateTime(Utc(2026, 3, 1, 10));
    Basic().RefreshTimer();
    const DateTime expected = TimerUtility::CurrentTime().AddSeconds(3600);
    EXPECT_EQ(Basic().GetRefreshTimeInTicks(), expected.Ticks());
    EXPECT_EQ(Saved().basic.refresh, expected.Ticks());
    EXPECT_EQ(DateTime(Basic().GetRefreshTimeInTicks()).Hour(), 11);
}

TEST_F(BasicCardSaveManagerTest, TheCooldownRefillLeavesTheDaysResetMomentAlone) {
    StartAt(Utc(2026, 3, 1, 12));
    LoadAll();
    const std::int64_t dayReset = Saved().basic.generalReset;
    ASSERT_TRUE(Saved().basic.luckyIsFTUE);
    Basic().AddAvailable(-20);
    Basic().AddPlayed(20);

    Basic().PerformGeneralReset();
    EXPECT_EQ(Basic().GetAvailable(), 20);
    EXPECT_EQ(Saved().basic.luckyIndex, 0);
    EXPECT_FALSE(Saved().basic.luckyIsFTUE);
    EXPECT_EQ(Saved().basic.played, 20);
    EXPECT_EQ(Saved().basic.generalReset, dayReset);

    // So the next day still brings its own refill.
    Basic().AddAvailable(-6);
    host().SetDeviceUtc(Utc(2026, 3, 2, 8));
    ReloadFeatureManagers();
    EXPECT_EQ(Basic().GetAvailable(), 20);
}

TEST_F(BasicCardSaveManagerTest, TierAndTutorialFlag) {
    LoadAll();
    EXPECT_EQ(Basic().GetTier(), 0);
    Basic().IncrementTier();
    Basic().IncrementTier();
    EXPECT_EQ(Basic().GetTier(), 2);
    Basic().SetTier(5);
    EXPECT_EQ(Saved().basic.tier, 5);

    EXPECT_FALSE(Basic().HasShownTutorial());
    Basic().SetHasShownTutorial();
    EXPECT_TRUE(Basic().HasShownTutorial());
    EXPECT_TRUE(Saved().basic.hasShownTutorial);
}

struct CadenceCase {
    std::vector<Cadence> cadence;
    std::vector<int> luckyIndices;  // the indices that show a lucky card, among 0..checkedUpTo
    int checkedUpTo;
};

class LuckyCardCadenceTest : public BasicCardSaveManagerTest,
                             public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(LuckyCardCadenceTest, LuckyCardsAtTheCadencePositions) {
    Config config = TestConfig();
    config.luckyCardCadence = GetParam().cadence;
    LoadAll(SaveObject::CreateNew(), config);

    std::vector<int> lucky;
    for (int i = 0; i <= GetParam().checkedUpTo; ++i) {
        Saved().basic.luckyIndex = i;
        if (Basic().ShouldShowLuckyCard()) {
            lucky.push_back(i);
        }
    }
    EXPECT_EQ(lucky, GetParam().luckyIndices);
}

INSTANTIATE_TEST_SUITE_P(
    Cadences, LuckyCardCadenceTest,
    ::testing::Values(
        // Positions 3, 6 and 11 in a round of 11; 11 itself is never reached (P is at most 10).
        CadenceCase{{{3, 2}, {5, 1}}, {3, 6, 14, 17, 25, 28}, 33},
        // A single entry's only position is the round's length: no lucky card at all.
        CadenceCase{{{5, 1}}, {}, 30},
        CadenceCase{{{2, 3}, {4, 2}}, {2, 4, 6, 10, 16, 18, 20, 24}, 27}, CadenceCase{{}, {}, 12}));

}  // namespace
}  // namespace pw
