/*
 * Checks the screen-time counter, the voucher announcements and the scratch-cover flag by running
 * the host's clock and firing the callbacks by hand. Tests differ in whether the save and tables,
 * or the offerwall, are there before the service or come after it, since it has to cope with both
 * orders. The reminder notification is not exercised here.
 */
#include "ui/runtime_values.h"

#include <gtest/gtest.h>

#include "core/global_callbacks.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class RuntimeValuesTest : public testing::ShellFixture {
  protected:
    RuntimeValues& Create() {
        auto& values = loop().CreateObject("RuntimeValues").AddComponent<RuntimeValues>();
        // Two frames let the end-of-frame routine run, so the service has registered its callbacks
        // before a test fires them.
        host().RunFrames(2);
        return values;
    }
    static std::int32_t ScreenTime() { return Saved().playerProfile.screenTime; }
};

TEST_F(RuntimeValuesTest, ScreenTimeCountsOnlyOnceTheSaveAndTablesAreThere) {
    Create();
    host().RunFor(10);
    LoadShell();
    // Read after the load, so the check below also shows that the ten seconds spent waiting are
    // not made up afterwards.
    const std::int32_t start = ScreenTime();
    const auto saves = SaveManager::instance()->saveCounter;
    // The extra hundredth of a second leaves room for the tenth one-second wait to end within the
    // run.
    host().RunFor(10.01);
    EXPECT_EQ(ScreenTime() - start, 10);
    // Each tick requests a save; the check allows more, as other code may request saves too.
    EXPECT_GE(SaveManager::instance()->saveCounter - saves, 10);
}

TEST_F(RuntimeValuesTest, ScreenTimeReportsEachThresholdOnce) {
    struct Case {
        std::int32_t stored;
        double seconds;
        std::vector<std::int32_t> reports;
    };
    // The first case runs from 0 past 900, 1800 and 3600 and so gets all three reports. The second
    // goes from 899 to about 901 and crosses only 900. The last begins on the highest threshold
    // and has none left to reach.
    const Case cases[] = {
        {0, 3700, {15, 30, 60}},
        {899, 2, {15}},
        {900, 5, {}},  // already reached: no second report
        {3600, 3700, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs a fresh service and an empty report list, or reports of the case before
        // would be compared as well.
        Restart();
        tracking.screenTimeMinutes.clear();
        SaveObject save = SaveObject::CreateNew();
        save.playerProfile.screenTime = c.stored;
        LoadShell(std::move(save));
        Create();
        host().RunFor(c.seconds);
        EXPECT_EQ(tracking.screenTimeMinutes, c.reports);
    }
}

TEST_F(RuntimeValuesTest, NothingCountsWhileInTheBackground) {
    LoadShell();
    Create();
    host().RunFor(5.01);
    const std::int32_t before = ScreenTime();
    host().Pause();
    host().RunFor(4 * 3600);
    host().Resume();
    host().RunFrames(1);
    // One tick is allowed, because the wait that was under way at the pause may end on the first
    // frame after it.
    EXPECT_LE(ScreenTime() - before, 1);
}

TEST_F(RuntimeValuesTest, OfferwallVouchersAreAnnouncedAndShown) {
    // Declared before the fake that points to it, so it outlives the fake: locals are destroyed in
    // reverse order.
    GenericVoidDelegate<std::int32_t> payouts;
    testing::FakeOfferwall offerwall;
    offerwall.payoutClaimed = &payouts;
    LoadShell();
    PopupFactory& factory = CreateFactory();
    Create();
    std::vector<CurrencyValue> announced;
    struct Listener {
        std::vector<CurrencyValue>* out;
        void On(CurrencyValue v) { out->push_back(v); }
    } listener{&announced};
    GlobalCallbacks::CurrencyChangedDlg.Register(&listener, &Listener::On);

    // Payouts of zero or less must leave no trace, neither a currency callback nor a popup.
    for (std::int32_t none : {0, -3}) {
        payouts.NotifyAction(none);
    }
    host().RunFrames(3);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(factory.activePopups().empty());

    payouts.NotifyAction(12);
    // Gives the popup routine frames to find the factory and show the popup.
    host().RunFrames(3);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], CurrencyValue(Currency::Voucher, 12));
    ASSERT_EQ(factory.activePopups().size(), 1u);
    EXPECT_EQ(factory.activePopups()[0], factory.victoryPopup(VictoryType::Adjoe));
    // The listener is a local while the callback is global, so it has to be taken off before the
    // test returns.
    GlobalCallbacks::CurrencyChangedDlg.Unregister(&listener, &Listener::On);
}

TEST_F(RuntimeValuesTest, AnOfferwallArrivingLaterIsHeardToo) {
    LoadShell();
    CreateFactory();
    Create();
    GenericVoidDelegate<std::int32_t> payouts;
    testing::FakeOfferwall offerwall;
    offerwall.payoutClaimed = &payouts;
    offerwall.Announce();
    // The delegate starts empty, so a size of one means that the service registered on it, and did
    // so just once.
    EXPECT_EQ(payouts.delegateCallback.size(), 1u);
}

TEST_F(RuntimeValuesTest, FollowsTheScratchCover) {
    RuntimeValues& values = Create();
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    EXPECT_TRUE(values.IsScratchAreaCovered());
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(false);
    EXPECT_FALSE(values.IsScratchAreaCovered());
}

}  // namespace
}  // namespace pw
