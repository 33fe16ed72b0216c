/*
 * Checks the prize card manager through its singleton, using the saved item list both as input and
 * as evidence. LoadAll comes first in each test, because SetStates and the assertions work on the
 * save it loads. After that a test calls the manager and compares its answer, or the contents of
 * Saved().prizes, with what the chosen states should give.
 */
#include "persistence/prize_card_save_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "persistence/feature_save_fixture.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

using State = PrizeCardState;

class PrizeCardSaveManagerTest : public testing::FeatureSaveFixture {
  protected:
    PrizeCardSaveManager& Prizes() { return *PrizeCardSaveManager::instance(); }
    // Replaces the whole list, so cards from an earlier call do not remain. Fields other than
    // index and state keep their defaults.
    static void SetStates(const std::vector<State>& states) {
        auto& items = Saved().prizes.items;
        items.clear();
        for (State state : states) {
            PrizeCardItem item;
            // Taken before the push, so the first card gets 0 and index equals position.
            item.index = static_cast<std::int32_t>(items.size());
            item.state = state;
            items.push_back(item);
        }
    }
};

struct SlotsCase {
    std::string name;
    std::vector<State> states;
    int freeSlots;
};

class PrizeSlotsTest : public PrizeCardSaveManagerTest,
                       public ::testing::WithParamInterface<SlotsCase> {};

TEST_P(PrizeSlotsTest, FreePlacesAreTheLimitLessTheUnclaimedCards) {
    LoadAll();
    SetStates(GetParam().states);
    EXPECT_EQ(Prizes().GetAvailableSlots(), GetParam().freeSlots);
}

// The limit is 5 here, and every state except Claimed uses up a place, None included. Six cards
// with two claimed leave 5 - 4 = 1, while seven unclaimed would give -2 and must be reported as 0.
INSTANTIATE_TEST_SUITE_P(
    States, PrizeSlotsTest,
    ::testing::Values(SlotsCase{"None", {}, 5},
                      SlotsCase{"SixWithTwoClaimed",
                                {State::Claimed, State::InProgress, State::Locked, State::Claimed,
                                 State::Locked, State::ToClaim},
                                1},
                      SlotsCase{"FiveUnclaimed",
                                {State::Locked, State::ToReveal, State::InProgress, State::ToClaim,
                                 State::None},
                                0},
                      SlotsCase{"SevenUnclaimedNeverNegative",
                                {State::Locked, State::Locked, State::Locked, State::Locked,
                                 State::Locked, State::Locked, State::Locked},
                                0},
                      SlotsCase{"AllClaimed", {State::Claimed, State::Claimed, State::Claimed}, 5}),
    [](const ::testing::TestParamInfo<SlotsCase>& info) { return info.param.name; });

TEST_F(PrizeCardSaveManagerTest, ANewPrizeIsLockedAtTheEndWithTheCurrentTierAndIsReported) {
    LoadAll();
    testing::RecordingTracking tracking;
    SetStates({State::Claimed, State::InProgress});
    BasicCardSaveManager::instance()->SetTier(3);

    const auto item = Prizes().AddNewPrize(1250, 4);
    ASSERT_TRUE(item.has_value());
    // Index 2 is the list size before the call, and tier 3 comes from SetTier rather than from an
    // argument.
    EXPECT_EQ(*item, (PrizeCardItem{2, 3, 1250, State::Locked, 4}));
    ASSERT_EQ(Prizes().GetAllPrizes().size(), 3u);
    EXPECT_EQ(Prizes().GetAllPrizes().back(), *item);
    EXPECT_EQ(tracking.cardsReceived,
              (std::vector<std::tuple<int, int, std::string>>{{2, 1250, "1250"}}));
    // InProgress and the new Locked card count, the Claimed one does not: 5 - 2 = 3.
    EXPECT_EQ(Prizes().GetAvailableSlots(), 3);
}

TEST_F(PrizeCardSaveManagerTest, ChangeStateOnlyInsideTheList) {
    LoadAll();
    SetStates({State::Locked, State::Locked});
    // With two cards, 2 is the first index past the end and -1 lies before the start; both calls
    // must leave the list alone.
    Prizes().ChangeState(2, State::Claimed);
    Prizes().ChangeState(-1, State::Claimed);
    EXPECT_EQ(Saved().prizes.items[0].state, State::Locked);
    EXPECT_EQ(Saved().prizes.items[1].state, State::Locked);

    Prizes().ChangeState(1, State::InProgress);
    EXPECT_EQ(Saved().prizes.items[1].state, State::InProgress);
    EXPECT_EQ(Saved().prizes.items[0].state, State::Locked);
}

TEST_F(PrizeCardSaveManagerTest, TheLostPrizeFlag) {
    LoadAll();
    EXPECT_FALSE(Prizes().HaveBadPrize());
    Prizes().AddBadPrize();
    EXPECT_TRUE(Prizes().HaveBadPrize());
    EXPECT_TRUE(Saved().prizes.haveBad);
    Prizes().DismisBadPrize();
    EXPECT_FALSE(Saved().prizes.haveBad);
}

TEST_F(PrizeCardSaveManagerTest, TheLimitComesFromTheConfiguration) {
    Config config = TestConfig();
    // One locked card leaves 2 - 1 = 1 place; the limit of 5 used above would give 4.
    config.general.maxPayouts = 2;
    LoadAll(SaveObject::CreateNew(), config);
    SetStates({State::Locked});
    EXPECT_EQ(Prizes().GetAvailableSlots(), 1);
}

}  // namespace
}  // namespace pw
