/*
 * Tests the prize card strip inside a real payouts screen, with fakes standing in for the wallet,
 * payouts, identity check, offerwall and rating. A test first sets the fakes, then calls
 * StartStrip, which writes the save, builds the window and runs enough frames for the strip to
 * settle. It then acts on an entry and checks the save, the popups and the visible containers.
 * Because the strip rebuilds on voucher changes and claims, tests fetch entries again afterwards.
 * The claim tests hold back the service callbacks and fire them by hand to control their order.
 */
#include "cards/prize_card_visual_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cards/cards_fixture.h"
#include "cards/reveal_animation_camera.h"
#include "persistence/player_profile_manager.h"
#include "testing/service_fakes.h"
#include "ui/window_factory.h"

namespace pw {
namespace {

using State = PrizeCardState;

// Shared setup for the strip tests. The fields wallet, complete and the fakes are read while the
// strip is built, so a test that needs other values sets them before StartStrip.
class PrizeStripTest : public testing::CardsFixture {
  protected:
    void SetUp() override {
        CardsFixture::SetUp();
        // Integer division drops the part below a whole unit of money: 500 units read "$ 5.00",
        // and 550 would too.
        payouts.nameForUnits = [](std::int32_t units) -> std::optional<std::string> {
            return "$ " + std::to_string(units / 100) + ".00";
        };
        payouts.valueForUnits = [](std::int32_t units) { return static_cast<float>(units) / 100; };
    }

    // The player's prize cards, then the Payouts window with the strip.
    void StartStrip(const std::vector<PrizeCardItem>& items, bool haveBad = false) {
        StartCards([&](SaveObject& save) {
            save.prizes.items = items;
            save.prizes.haveBad = haveBad;
            // The profile goes into the save before the screen exists, so changing complete after
            // StartStrip has no effect.
            save.playerProfile = complete ? CompleteProfile() : save.playerProfile;
        });
        window_ = &loop().CreateObject("PayoutsWindow", factory_->gameObject().parent());
        payouts_ = BuildPayoutsScreen(loop(), *window_);
        // One frame more than the strip waits before scrolling, so the scrollbar value and any
        // lost-prize message are in place when a test continues.
        host().RunFrames(4);
    }
    static PlayerProfileSave CompleteProfile() {
        PlayerProfileSave profile;
        profile.age = 30;
        profile.gender = 1;
        profile.name = "Ada";
        return profile;
    }
    // Makes one card per state, all worth the same. The first field is the card's position, taken
    // from the size before the push: 0, 1, 2.
    static std::vector<PrizeCardItem> Cards(const std::vector<State>& states,
                                            std::int32_t units = 500) {
        std::vector<PrizeCardItem> items;
        for (State state : states) {
            items.push_back({static_cast<std::int32_t>(items.size()), 1, units, state, 2});
        }
        return items;
    }
    PrizeCardVisualContainer& strip() { return *payouts_.strip; }
    // The reference is good only until the next rebuild, which destroys the entry. An index past
    // the end throws instead of reading stray memory.
    PrizeCardVisualItem& Entry(std::size_t i) { return *strip().visualItems.at(i).get(); }
    static bool Shown(const std::weak_ptr<HostObject>& o) {
        auto object = o.lock();
        return object && object->activeSelf();
    }
    // Reads the states from the save, not from the entries, so a test proves that a change was
    // stored and not merely drawn.
    static std::vector<State> SavedStates() {
        std::vector<State> states;
        for (const auto& item : Saved().prizes.items) {
            states.push_back(item.state);
        }
        return states;
    }
    // Switching the object off and on runs OnDisable and OnEnable, so the strip is torn down and
    // built anew from the current save.
    void Reopen() {
        strip().gameObject().SetActive(false);
        strip().gameObject().SetActive(true);
        host().RunFrames(4);
    }

    testing::FakeWallet server;
    testing::FakePayouts payouts;
    // An alias for the fake's balance, so assigning to it changes what the fake holds.
    std::int32_t& wallet = server.wallet;
    bool complete = true;
    HostObject* window_ = nullptr;
    PayoutsScreen payouts_;
};

// Three cards and three free places make six places, so card 1 sits at 1 / 5. The promotion to
// ToReveal must also reach the save.
TEST_F(PrizeStripTest, TheFirstUnclaimedLockedCardBecomesTheOneToRevealAndIsScrolledTo) {
    StartStrip(Cards({State::Claimed, State::Locked, State::Locked}));
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::Claimed, State::ToReveal, State::Locked}));
    ASSERT_EQ(strip().visualItems.size(), 3u);
    EXPECT_EQ(strip().emptyItems.size(), 3u);
    EXPECT_TRUE(Shown(Entry(0).claimedContainer));
    EXPECT_TRUE(Shown(Entry(1).revealContainer));
    EXPECT_FALSE(Shown(Entry(1).lockedContainer));
    EXPECT_TRUE(Shown(Entry(2).lockedContainer));
    EXPECT_EQ(strip().scrollbar->direction, Scrollbar::Direction::LeftToRight);
    EXPECT_FLOAT_EQ(strip().scrollbar->value, 1.0f / 5.0f);
}

// One row of the scrolling table: the cards' states and the scrollbar value expected for them.
struct ScrollCase {
    std::string name;
    std::vector<State> states;
    float value;
};
// GoogleTest finds this overload by the argument's namespace and prints the name in a failure
// message instead of the raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class StripScrollTest : public PrizeStripTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(StripScrollTest, ScrollsToTheCardThePlayerWorksOn) {
    StartStrip(Cards(GetParam().states));
    EXPECT_FLOAT_EQ(strip().scrollbar->value, GetParam().value);
}

// Claimed cards use up no free place: three claimed ones leave five free, giving eight places,
// while two unclaimed ones leave three, giving six. With no cards the target is 0, so the bar
// stays at the start.
INSTANTIATE_TEST_SUITE_P(
    States, StripScrollTest,
    ::testing::Values(
        // Eight places: the last claimed one, at 2 of 7.
        ScrollCase{"AllClaimed", {State::Claimed, State::Claimed, State::Claimed}, 2.0f / 7.0f},
        // The last card in work wins over an earlier one.
        ScrollCase{
            "LastInProgress", {State::InProgress, State::Claimed, State::ToClaim}, 2.0f / 5.0f},
        ScrollCase{"NoCards", {}, 0.0f}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

// Follows one card from partly filled to claimable: 200 of 500 vouchers fill 0.4 of the bar, and
// 500 fill it completely and change the saved state.
TEST_F(PrizeStripTest, ACardInProgressFillsWithTheWalletAndBecomesClaimable) {
    wallet = 200;
    StartStrip(Cards({State::InProgress}, 500));
    PrizeCardVisualItem& card = Entry(0);
    EXPECT_TRUE(Shown(card.progressContainer));
    EXPECT_FALSE(Shown(card.toclaimContainer));
    EXPECT_TRUE(card.voucherButton->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(card.progressBack->fillAmount, 0.4f);
    EXPECT_EQ(card.needed->text, "<size=48><sprite index=7></size> 200 / 500");
    EXPECT_EQ(card.valueText->text, "$ 5.00");
    EXPECT_EQ(card.topPrize1->text, "TOP PRIZE $5.00");

    wallet = 500;
    // The strip ignores the amount in this event; the new fill comes from the balance set in the
    // line before.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction({Currency::Voucher, 300});
    host().RunFrames(4);
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::ToClaim}));
    // The event rebuilt the strip, so the entry held in card above is destroyed and must not be
    // used again.
    PrizeCardVisualItem& claimable = Entry(0);
    EXPECT_TRUE(Shown(claimable.toclaimContainer));
    EXPECT_FALSE(claimable.voucherButton->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(claimable.progressBack->fillAmount, 1.0f);

    // A wallet that shrinks again does not take the claim away.
    wallet = 10;
    Reopen();
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::ToClaim}));
    EXPECT_TRUE(Shown(Entry(0).toclaimContainer));
}

// The card costs 0 on purpose: an unknown balance of -1 is still below it, so the card must stay
// in progress rather than become claimable for free.
TEST_F(PrizeStripTest, WithoutAKnownWalletACardWaitsAtMinusOne) {
    wallet = -1;  // the backend client knows no balance
    StartStrip(Cards({State::InProgress}, 0));
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::InProgress}));
    EXPECT_EQ(Entry(0).needed->text, "<size=48><sprite index=7></size> -1 / 0");
}

// Checks the reveal over time. The waits add up: the particles are visible at 3.1 seconds, the big
// burst is gone by 5.2, and the particles are gone by 7.3.
TEST_F(PrizeStripTest, RevealingShowsTheCardInProgressWithABurstByItsValue) {
    wallet = 0;
    // At 100 units the fake values the card at exactly 1.00, which is enough for the big burst.
    StartStrip(Cards({State::Locked, State::Locked}, 100));
    auto bigBurst = payouts_.bursts->bigBurst.lock();
    auto regularBurst = payouts_.bursts->regularBurst.lock();
    PrizeCardVisualItem& card = Entry(0);
    card.Reveal();
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::InProgress, State::Locked}));
    EXPECT_TRUE(Shown(card.progressContainer));
    EXPECT_TRUE(Shown(card.effectContainer));
    EXPECT_EQ(card.revealAnimator->triggers, (std::vector<std::string>{"RevealTrigger"}));
    // Worth 1.00 of money: the big burst.
    EXPECT_TRUE(bigBurst->activeSelf());
    EXPECT_FALSE(regularBurst->activeSelf());
    host().RunFor(3.1);
    EXPECT_TRUE(Shown(card.burstParticles));
    host().RunFor(2.1);
    EXPECT_FALSE(bigBurst->activeSelf());
    host().RunFor(2.1);
    EXPECT_FALSE(Shown(card.burstParticles));

    // A locked card cannot be revealed out of turn.
    Entry(1).Reveal();
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::InProgress, State::Locked}));
}

// The flag is cleared in the save when the message appears, so the reopened strip finds nothing to
// report and the count stays at one.
TEST_F(PrizeStripTest, ALostPrizeIsWarnedAboutOnce) {
    StartStrip(Cards({State::Locked}), true);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "You have no more space to store the latest super win.\n Reveal the first ones, "
                  "so you don't miss out in the future!"}));
    EXPECT_FALSE(Saved().prizes.haveBad);
    host().RunFor(1);
    Reopen();
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PrizeStripTest, MissingPayoutOptionsAreToldAndRefreshed) {
    const int& refreshes = payouts.refreshes;
    // Must be set before StartStrip, because the strip asks about the options when it is enabled.
    payouts.haveOptions = false;
    StartStrip({});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Payout options are currently unavailable.\n\nPlease make sure "
                              "<color=yellow>Paypal</color> is available in your country."}));
}

// One row of the explanation table: the state to start from, the handler to call and the exact
// text expected.
struct ExplainCase {
    std::string name;
    State state;
    std::function<void(PrizeCardVisualItem&)> press;
    std::string message;
};
void PrintTo(const ExplainCase& c, std::ostream* os) {
    *os << c.name;
}

class StripExplainTest : public PrizeStripTest,
                         public ::testing::WithParamInterface<ExplainCase> {};

// The claimed card in front makes the tested card the second one, which fits the wording of the
// locked message. The handler is called directly, not through a button.
TEST_P(StripExplainTest, EachStateExplainsItself) {
    StartStrip(Cards({State::Claimed, GetParam().state}));
    GetParam().press(Entry(1));
    host().RunFrames(1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(
    States, StripExplainTest,
    ::testing::Values(
        ExplainCase{"Locked", State::Locked, [](auto& c) { c.ExplainLocked(); },
                    "You need to first claim the first payouts, in order to access this one."},
        ExplainCase{"InProgress", State::InProgress, [](auto& c) { c.ExplainProgress(); },
                    "You need more <sprite index=7> in order to claim this payout."},
        ExplainCase{"Claimed", State::Claimed, [](auto& c) { c.ExplainClaimed(); },
                    "You have already claimed this payout."}),
    [](const ::testing::TestParamInfo<ExplainCase>& info) { return info.param.name; });

// Two popups open, and the messages come in the order of the calls. Only the ok button of the
// second one, from the card in progress, is pressed, and it must open the offerwall once.
TEST_F(PrizeStripTest, AnEmptyPlaceAndTheOfferwallHint) {
    int offerwall = 0;
    testing::FakeOfferwall adjoe;
    adjoe.open = [&] { ++offerwall; };
    StartStrip(Cards({State::InProgress}));
    strip().emptyItems.at(0)->ExplainLocked();
    Entry(0).ExplainProgress();
    host().RunFrames(1);
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "Keep on spinning the wheel to discover awesome prizes!");
    Press(Open<SimplePopupBehaviour>().back()->okAction.get());
    EXPECT_EQ(offerwall, 1);
}

// One row of the tap table: the states, the index of the card to tap and the name of its button's
// object.
struct TapCase {
    std::vector<State> states;
    std::size_t card;
    const char* button;
};

class StripTapTest : public PrizeStripTest, public ::testing::WithParamInterface<TapCase> {};

// The card the strip scrolls to can be tapped where it is drawn: the other cards and the free
// places stand beside it, not over it.
TEST_P(StripTapTest, TheCardScrolledToTakesTheTapsOnItsButtons) {
    const TapCase& c = GetParam();
    // Far above the 500 units a card costs, so the balance does not stand in the way of a claim.
    wallet = 60000;
    StartStrip(Cards(c.states));
    HostObject* button = Entry(c.card).gameObject().Find(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(host().CanPress(*button));
    // Entries sharing an x would lie on top of each other, and one made later could take the tap.
    for (std::size_t other = 0; other < strip().visualItems.size(); ++other) {
        if (other != c.card) {
            EXPECT_NE(Entry(other).gameObject().rect().anchoredPosition.x,
                      Entry(c.card).gameObject().rect().anchoredPosition.x);
        }
    }
}

// Covers a card promoted to be revealed, a claimable card between two others and a claimable card
// on its own.
INSTANTIATE_TEST_SUITE_P(
    Cards, StripTapTest,
    ::testing::Values(TapCase{{State::Claimed, State::Locked}, 1, "RevealButton"},
                      TapCase{{State::Claimed, State::ToClaim, State::Locked}, 1, "ClaimButton"},
                      TapCase{{State::ToClaim}, 0, "ClaimButton"}));

// Adds an identity check and a payout that only record what they are given. Nothing is answered
// until the test calls outcomes or finish, so it can repeat, delay or mix the answers.
class PrizeClaimTest : public PrizeStripTest {
  protected:
    void SetUp() override {
        // The base setup comes first, since it prepares the payout names and values that the
        // claims rely on.
        PrizeStripTest::SetUp();
        wallet = 60000;
        identity.start = [this](std::function<void()> success, std::function<void()> pending,
                                std::function<void()> tryAgain) {
            ++verifications;
            // Holds the callbacks of the latest check only; a new check replaces them.
            outcomes = {std::move(success), std::move(pending), std::move(tryAgain)};
        };
        payouts.perform = [this](std::int32_t units,
                                 std::function<void(RequestPayoutResult)> onFinish) {
            payoutUnits.push_back(units);
            // Kept for later, so a test can change the strip between the request and its answer.
            finish = std::move(onFinish);
        };
    }
    struct Outcomes {
        std::function<void()> success, pending, tryAgain;
    };

    int verifications = 0;
    Outcomes outcomes;
    std::vector<std::int32_t> payoutUnits;
    std::function<void(RequestPayoutResult)> finish;
    testing::FakeIdentityCheck identity;
    testing::FakeRating rating;
    testing::RecordingTracking tracking;
    // Both names are aliases into the rating fake: one reads the requests it received, the other
    // sets what it reports.
    std::vector<RateGameRequestedEnum>& rate = rating.requests;
    bool& firstTime = rating.firstTime;
};

// With an incomplete profile the claim stops before the identity check, and the popup's ok button
// leads to the profile screen.
TEST_F(PrizeClaimTest, AnIncompleteProfileIsSentToTheProfileFirst) {
    complete = false;
    StartStrip(Cards({State::ToClaim}));
    std::vector<ScreenEnum> opened;
    // A minimal listener, because the global callback registers an object together with one of its
    // methods.
    struct Screens {
        std::vector<ScreenEnum>* out;
        void On(ScreenEnum s) { out->push_back(s); }
    } screens{&opened};
    GlobalCallbacks::ScreenOpenedDlg.Register(&screens, &Screens::On);
    Entry(0).Claim();
    host().RunFrames(1);
    EXPECT_EQ(verifications, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "You need to complete your profile before receiving your payout."}));
    Press(Open<SimplePopupBehaviour>()[0]->okAction.get());
    EXPECT_EQ(opened, (std::vector<ScreenEnum>{ScreenEnum::Profile}));
    // The listener is a local object, so it has to be removed before it goes out of scope, or the
    // callback would keep a dangling pointer.
    GlobalCallbacks::ScreenOpenedDlg.Unregister(&screens, &Screens::On);
}

// One row of the rating table: the payout size, whether the rating fake reports a first time, and
// the rating requests expected.
struct ClaimCase {
    std::string name;
    std::int32_t units;
    bool firstTime;
    std::vector<RateGameRequestedEnum> rate;
};
void PrintTo(const ClaimCase& c, std::ostream* os) {
    *os << c.name;
}

class PaidClaimTest : public PrizeClaimTest, public ::testing::WithParamInterface<ClaimCase> {};

// Walks the whole successful path: check passed, payout requested, strip rebuilt, payout
// confirmed. The entry that started the claim no longer exists when the answer arrives, so the
// result has to be applied through the save.
TEST_P(PaidClaimTest, APaidOutCardIsClaimedAndMayAskForARating) {
    firstTime = GetParam().firstTime;
    StartStrip(Cards({State::Claimed, State::ToClaim}, GetParam().units));
    Entry(1).Claim();
    ASSERT_EQ(verifications, 1);
    outcomes.success();
    ASSERT_EQ(payoutUnits, (std::vector<std::int32_t>{GetParam().units}));
    // The strip rebuilds in the meantime; the outcome still lands on the saved card.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction({Currency::Voucher, 1});
    host().RunFrames(4);
    finish(RequestPayoutResult::PayoutSuccessfull);
    host().RunFrames(4);

    EXPECT_EQ(SavedStates(), (std::vector<State>{State::Claimed, State::Claimed}));
    EXPECT_EQ(events_.claimed, 1);
    ASSERT_FALSE(events_.currencyChanges.empty());
    // The vouchers spent are announced as a negative change: a card of 500 units gives -500.
    EXPECT_EQ(events_.currencyChanges.back(),
              (CurrencyValue{Currency::Voucher, -static_cast<double>(GetParam().units)}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Check your transaction in the Status screen.\n\n<u>Transactions "
                              "can take up to 24h to be processed.</u>",
                              "Payout Claimed!"}));
    const std::int32_t units = GetParam().units;
    // The leading 1 is the index of the claimed card, which stands behind an already claimed one.
    EXPECT_EQ(tracking.cardsClaimed,
              (std::vector<std::tuple<int, int, std::string>>{{1, units, std::to_string(units)}}));
    EXPECT_EQ(rate, GetParam().rate);
    EXPECT_TRUE(Shown(Entry(1).claimedContainer));
}

// The last two rows sit on either side of the limit: 50000 units ask for a rating and 49999 do
// not. A first time asks even at 500.
INSTANTIATE_TEST_SUITE_P(
    Rating, PaidClaimTest,
    ::testing::Values(ClaimCase{"FirstTime", 500, true, {RateGameRequestedEnum::FirstTime}},
                      ClaimCase{"LargePayout", 50000, false, {RateGameRequestedEnum::Payout}},
                      ClaimCase{"SmallPayout", 49999, false, {}}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return info.param.name; });

// Fires all three outcomes of one check in turn to collect their messages. None of them may change
// the saved state or count as a claim.
TEST_F(PrizeClaimTest, AFailedPayoutOrVerificationLeavesTheCardToClaim) {
    StartStrip(Cards({State::ToClaim}));
    Entry(0).Claim();
    outcomes.success();
    finish(RequestPayoutResult::RequestPayoutFailed);
    outcomes.pending();
    outcomes.tryAgain();
    host().RunFrames(1);
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::ToClaim}));
    EXPECT_EQ(events_.claimed, 0);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Something went wrong while performing the payout.",
                                        "Face Verification Pending...",
                                        "Face Verification Failed. Please Try Again Later."}));
    // The player can try again.
    Entry(0).Claim();
    // A second check starts only if the failed claim was released, so the count shows that the
    // card is not stuck.
    EXPECT_EQ(verifications, 2);
}

// A claim must stay single from the first tap until the payout is settled, whatever is tapped or
// reported again in between.
TEST_F(PrizeClaimTest, DoubleTapsAndRepeatedOutcomesRequestOnePayout) {
    StartStrip(Cards({State::ToClaim}));
    Entry(0).Claim();
    Entry(0).Claim();
    EXPECT_EQ(verifications, 1) << "the second tap finds the claim running";
    // A copy, so the later calls still reach the first check even if a new one replaced outcomes.
    Outcomes first = outcomes;
    first.success();
    first.success();  // an outcome reported twice
    EXPECT_EQ(payoutUnits.size(), 1u);
    Entry(0).Claim();
    EXPECT_EQ(verifications, 1) << "still running while the payout is on its way";
    finish(RequestPayoutResult::PayoutSuccessfull);
    host().RunFrames(1);
    EXPECT_EQ(SavedStates(), (std::vector<State>{State::Claimed}));
    // A late success of the first check finds the card paid.
    first.success();
    // The saved state is already Claimed, so the repeated success must cause neither a second
    // payout nor a second claimed event.
    EXPECT_EQ(payoutUnits.size(), 1u);
    EXPECT_EQ(events_.claimed, 1);
}

}  // namespace
}  // namespace pw
