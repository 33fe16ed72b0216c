/*
 * Exercises callback equality, the order and snapshot rules of notifications, and the registry of
 * holders that have callbacks. Listeners append to a shared log, so comparing the log shows who
 * was called and in what order. The registry is static, so the fixture clears it around each test
 * and the checks on its size start from an empty list. The last test is separate and covers the
 * screen button labels.
 */
#include "core/callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/global_callbacks.h"

namespace pw {
namespace {

// Each operation leaves its own mark, so the log tells them apart: for name "a" and value 1,
// OnValue writes "a1", OnValueRef "a&1" and SelfRemoving "ax1".
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    // SelfRemoving dereferences this, so it must be set on a listener that registers that
    // operation; the others ignore it.
    GenericVoidDelegate<int>* holder = nullptr;
    void OnEvent() { log->push_back(name); }
    void OnValue(int v) { log->push_back(name + std::to_string(v)); }
    void OnValueRef(const int& v) { log->push_back(name + "&" + std::to_string(v)); }
    void OnOther() { log->push_back(name + "-other"); }
    void SelfRemoving(int v) {
        log->push_back(name + "x" + std::to_string(v));
        holder->Unregister(this, &Listener::SelfRemoving);
    }
    void Fails(int) { throw std::runtime_error("listener failed"); }
};

bool Listed(RemovableDelegate* h) {
    const auto& all = CallbacksHolder::allDelegates();
    return std::find(all.begin(), all.end(), h) != all.end();
}

class CallbacksTest : public ::testing::Test {
  protected:
    void SetUp() override { GlobalCallbacks::UnregisterAll(); }
    void TearDown() override { GlobalCallbacks::UnregisterAll(); }
    std::vector<std::string> log;
};

TEST_F(CallbacksTest, CallbacksAreEqualBySameReceiverAndOperation) {
    Listener a{&log, "a"}, b{&log, "b"};
    using A = OnDelegatedAction<>;
    EXPECT_EQ(A(&a, &Listener::OnEvent), A(&a, &Listener::OnEvent));
    EXPECT_FALSE(A(&a, &Listener::OnEvent) == A(&b, &Listener::OnEvent));
    EXPECT_FALSE(A(&a, &Listener::OnEvent) == A(&a, &Listener::OnOther));
    using V = OnDelegatedAction<int>;
    // The receiver is the same, but one operation takes int and the other const int&, so the
    // stored type_info differs and the callbacks are unequal whatever their bytes hold.
    EXPECT_FALSE(V(&a, &Listener::OnValue) == V(&a, &Listener::OnValueRef));
}

TEST_F(CallbacksTest, NotifiesInRegistrationOrderAndCountsDuplicates) {
    EmptyVoidDelegate holder;
    holder.NotifyAction();  // nobody listens: nothing happens
    EXPECT_FALSE(Listed(&holder));
    Listener a{&log, "a"}, b{&log, "b"};
    holder.Register(&a, &Listener::OnEvent);
    EXPECT_TRUE(Listed(&holder));
    holder.Register(&b, &Listener::OnEvent);
    holder.Register(&a, &Listener::OnEvent);  // enabled twice
    holder.NotifyAction();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    log.clear();
    holder.Unregister(&a, &Listener::OnEvent);  // one disable removes the last of the two
    holder.NotifyAction();
    // The order proves which duplicate went: removing the first "a" instead would have left "b",
    // "a".
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    holder.Unregister(&b, &Listener::OnOther);  // never registered: nothing changes
    holder.NotifyAction();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    holder.Unregister(&a, &Listener::OnEvent);
    holder.Unregister(&b, &Listener::OnEvent);
    // The registry entry goes with the last callback, not with the first Unregister.
    EXPECT_FALSE(Listed(&holder));
    holder.Unregister(&b, &Listener::OnEvent);  // already empty
    EXPECT_FALSE(Listed(&holder));
}

TEST_F(CallbacksTest, ChangesDuringANotificationApplyToLaterOnes) {
    GenericVoidDelegate<int> holder;
    Listener a{&log, "a", &holder}, b{&log, "b", &holder};
    holder.Register(&a, &Listener::SelfRemoving);
    holder.Register(&b, &Listener::OnValue);
    holder.Register(&b, &Listener::OnValueRef);
    holder.NotifyAction(1);
    holder.NotifyAction(2);
    // In round 1 the snapshot still holds all three callbacks, so both of b's run although a has
    // just removed itself from the live list. Round 2 copies the two that remain, so there is no
    // "ax2".
    EXPECT_EQ(log, (std::vector<std::string>{"ax1", "b1", "b&1", "b2", "b&2"}));
}

TEST_F(CallbacksTest, AFailingCallbackStopsTheNotificationAndReachesTheCaller) {
    GenericVoidDelegate<int> holder;
    Listener a{&log, "a"}, b{&log, "b"};
    holder.Register(&a, &Listener::OnValue);
    holder.Register(&a, &Listener::Fails);
    holder.Register(&b, &Listener::OnValue);
    EXPECT_THROW(holder.NotifyAction(7), std::runtime_error);
    // The throw comes from the second of three callbacks: a had already logged 7, and b is never
    // reached.
    EXPECT_EQ(log, (std::vector<std::string>{"a7"}));
}

TEST_F(CallbacksTest, UnregisterAllSilencesGlobalAndOwnedHolders) {
    GenericVoidDelegate<int> owned;
    Listener a{&log, "a"};
    owned.Register(&a, &Listener::OnValue);
    GlobalCallbacks::LevelupDlg.Register(&a, &Listener::OnEvent);
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    // The two are owned and LevelupDlg. Notifying CoverScratchAreaDlg does not list it, since only
    // a first Register does that.
    EXPECT_EQ(CallbacksHolder::allDelegates().size(), 2u);
    GlobalCallbacks::UnregisterAll();
    EXPECT_TRUE(CallbacksHolder::allDelegates().empty());
    owned.NotifyAction(1);
    GlobalCallbacks::LevelupDlg.NotifyAction();
    EXPECT_TRUE(log.empty());
    // Silencing emptied the holder but did not disable it: this Register finds it empty and lists
    // it again.
    owned.Register(&a, &Listener::OnValue);
    owned.NotifyAction(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2"}));
}

TEST_F(CallbacksTest, AHolderThatGoesAwayLeavesTheList) {
    Listener a{&log, "a"};
    {
        EmptyVoidDelegate shortLived;
        shortLived.Register(&a, &Listener::OnEvent);
        EXPECT_TRUE(Listed(&shortLived));
    }
    // The destructor found a callback still registered and took the holder off the list; otherwise
    // a dangling pointer would remain there.
    EXPECT_TRUE(CallbacksHolder::allDelegates().empty());
    GlobalCallbacks::UnregisterAll();  // must not touch the gone holder
}

TEST_F(CallbacksTest, AHolderEmptiedByItsOwnUnregisterAllLeavesTheListUntilItListensAgain) {
    // Counts entries instead of just finding one, because UnregisterDelegate erases a single
    // match: a holder listed twice would leave a stale pointer after it is destroyed.
    const auto timesListed = [](RemovableDelegate* h) {
        const auto& all = CallbacksHolder::allDelegates();
        return std::count(all.begin(), all.end(), h);
    };
    Listener a{&log, "a"};
    {
        GenericVoidDelegate<int> owned;
        owned.Register(&a, &Listener::OnValue);
        owned.UnregisterAll();
        EXPECT_EQ(timesListed(&owned), 0);
        owned.UnregisterAll();  // already empty
        owned.Register(&a, &Listener::OnValue);
        // The holder is no longer empty here, so this second callback must not add a second entry.
        owned.Register(&a, &Listener::OnValueRef);
        EXPECT_EQ(timesListed(&owned), 1);
        owned.NotifyAction(3);
        EXPECT_EQ(log, (std::vector<std::string>{"a3", "a&3"}));
        // Emptied this way, the holder gives its destructor nothing to unregister, so the entry
        // has to go now.
        owned.UnregisterAll();
    }
    // The holder is gone: silencing every holder must not reach into it.
    EXPECT_TRUE(CallbacksHolder::allDelegates().empty());
    GlobalCallbacks::LevelupDlg.Register(&a, &Listener::OnEvent);
    GlobalCallbacks::UnregisterAll();
    EXPECT_TRUE(CallbacksHolder::allDelegates().empty());
    GlobalCallbacks::LevelupDlg.NotifyAction();
    // Still the two entries from NotifyAction(3): LevelupDlg was silenced before it was notified.
    EXPECT_EQ(log.size(), 2u);
}

TEST(FeatureLabels, EveryScreenHasItsButtonLabel) {
    // Labels need not match the enumerator names, as with Cards and "Wheel". Invalid, MaxFeatures
    // and the cast number 42 all expect an empty label.
    const std::pair<ScreenEnum, const char*> cases[] = {
        {ScreenEnum::Invalid, ""},          {ScreenEnum::Cards, "Wheel"},
        {ScreenEnum::Featured, "Vouchers"}, {ScreenEnum::PayoutStatus, "Status"},
        {ScreenEnum::Payouts, "Payouts"},   {ScreenEnum::Profile, "Profile"},
        {ScreenEnum::LuckySlots, "Slots"},  {ScreenEnum::MaxFeatures, ""},
        {static_cast<ScreenEnum>(42), ""},
    };
    for (const auto& [screen, label] : cases) {
        EXPECT_EQ(GetFeatureLabel(screen), label) << static_cast<int>(screen);
    }
}

}  // namespace
}  // namespace pw
