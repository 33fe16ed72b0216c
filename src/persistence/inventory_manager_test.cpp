/*
 * Exercises the inventory, the player profile and the payout forwarding against a running headless
 * loop, with fakes in place of the tracking, wallet and offerwall services. Inventory tests seed
 * raw amounts straight into the save object, act through the manager, then check the stored value
 * and what was reported. A fake takes effect from the point where a test constructs it, so the
 * order of declarations inside a test matters.
 */
#include "persistence/inventory_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/game_wallet_manager.h"
#include "persistence/persistence_fixture.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

class InventoryTest : public testing::PersistenceFixture {
  protected:
    void SetUp() override {
        PersistenceFixture::SetUp();
        StartServices();
        // The inventory loads in a routine that waits for the save manager, so a few frames must
        // pass before it answers with real amounts.
        host().RunFrames(3);
        ASSERT_TRUE(inv().isLoaded());
    }
    InventoryManager& inv() { return *InventoryManager::instance(); }
    // Bypasses the manager, so the exact fraction is stored and no tracking report is made.
    void Put(Currency c, double v) { inv().inventorySave()->items[c] = ProtectedDouble(v); }

    // Must stay declared before the two references below, which bind to its members during
    // construction.
    testing::RecordingTracking tracking;
    std::vector<std::pair<double, std::string>>& coinReports = tracking.coins;
    std::vector<double>& dollarReports = tracking.dollars;
};

// The slack applies to GetCount for every currency but to GetAmount only for integer ones: Coin at
// 2.995 reads as 2.995 or as 3, depending on the call. Dollar at 1.239 becomes 1.249 and counts as
// 1.
TEST_F(InventoryTest, IntegerCurrenciesReadWithASmallSlack) {
    Put(Currency::LuckySpin, 2.995);
    Put(Currency::Coin, 2.995);
    Put(Currency::Dollar, 1.239);
    EXPECT_EQ(inv().GetAmount(Currency::LuckySpin), 3);
    EXPECT_EQ(inv().GetCount(Currency::LuckySpin), 3);
    EXPECT_EQ(inv().GetAmount(Currency::Coin), 2.995);
    EXPECT_EQ(inv().GetCount(Currency::Coin), 3);
    EXPECT_EQ(inv().GetAmount(Currency::Dollar), 1.239);
    EXPECT_EQ(inv().GetCount(Currency::Dollar), 1);
}

TEST_F(InventoryTest, AddingFollowsEachCurrencysKindAndIsReported) {
    struct Case {
        Currency currency;
        double start, add, expected;
    };
    // Lucky spins and slots are cut to whole units, so 1.9 adds 1, and 2.995 less 1.5 is 3 - 1 =
    // 2. Coins and dollars keep their fractions.
    const Case cases[] = {
        {Currency::LuckySpin, 0, 1.9, 1},
        {Currency::Coin, 0, 1.9, 1.9},
        {Currency::LuckySlots, 2.995, -1.5, 2},
        {Currency::Dollar, 0.5, 0.25, 0.75},
    };
    for (const auto& c : cases) {
        Put(c.currency, c.start);
        inv().AddAmount(c.currency, c.add, "wheel");
        EXPECT_DOUBLE_EQ(inv().inventorySave()->items[c.currency].Get(), c.expected)
            << CurrencyName(c.currency);
    }
    // Four additions leave one report in each list, since the spin and slot rows are not tracked
    // by AddAmount.
    EXPECT_EQ(coinReports, (std::vector<std::pair<double, std::string>>{{1.9, "wheel"}}));
    EXPECT_EQ(dollarReports, std::vector<double>{0.25});
}

TEST_F(InventoryTest, AddCountReportsACoinChangeWhateverTheCurrency) {
    Put(Currency::LuckySlots, 5);
    inv().AddCount(Currency::LuckySlots, -1, "wheel");
    EXPECT_EQ(inv().GetCount(Currency::LuckySlots), 4);
    EXPECT_EQ(coinReports, (std::vector<std::pair<double, std::string>>{{-1, "wheel"}}));
    inv().SetCount(Currency::LuckySlots, 9);
    EXPECT_EQ(inv().GetCount(Currency::LuckySlots), 9);
}

// All three ways of changing an amount must leave vouchers alone: no stored entry, no report, and
// a reading that follows the wallet from 25000 to 30000.
TEST_F(InventoryTest, VouchersFollowTheServerWalletAndNeverChangeHere) {
    // No wallet fake exists yet, so the service is not live and the count falls back to 0.
    EXPECT_EQ(inv().GetCount(Currency::Voucher), 0);
    testing::FakeWallet wallet;
    wallet.wallet = 25000;
    inv().AddAmount(Currency::Voucher, 10, "wheel");
    inv().AddCount(Currency::Voucher, 10, "wheel");
    inv().SetCount(Currency::Voucher, 10);
    EXPECT_EQ(inv().GetCount(Currency::Voucher), 25000);
    wallet.wallet = 30000;
    EXPECT_EQ(inv().GetAmount(Currency::Voucher), 30000);
    EXPECT_TRUE(coinReports.empty());
    // Uses count() because operator[] would insert the very entry whose absence is checked.
    EXPECT_EQ(inv().inventorySave()->items.count(Currency::Voucher), 0u);
}

TEST_F(InventoryTest, ReadingANewCurrencyAddsItToTheWrittenList) {
    inv().AddAmount(Currency::Coin, 100, "wheel");
    // Merely reading SuperSpin inserts a 0 entry after Coin, which is why the JSON lists two
    // currencies, in the order they were first touched.
    EXPECT_EQ(inv().GetAmount(Currency::SuperSpin), 0);
    const std::string json = WriteJson(*saves().saveObject());
    EXPECT_NE(json.find("\"it\":[{\"currency\":1,\"value\":100.0},{\"currency\":4,\"value\":0.0}]"),
              std::string::npos)
        << json;
}

TEST_F(InventoryTest, EveryChangeStoresAFreshlyKeyedAmount) {
    inv().AddAmount(Currency::Coin, 1, "wheel");
    const auto key = inv().inventorySave()->items[Currency::Coin].Key();
    bool changed = false;
    // One differing key in up to eight changes is enough, so a new key that happens to equal the
    // first does not fail the test.
    for (int i = 0; i < 8 && !changed; ++i) {
        inv().AddAmount(Currency::Coin, 1, "wheel");
        changed = inv().inventorySave()->items[Currency::Coin].Key() != key;
    }
    EXPECT_TRUE(changed);
}

class ProfileTest : public testing::PersistenceFixture {};

TEST_F(ProfileTest, ACompleteProfileNeedsAgeGenderAndName) {
    StartServices();
    host().RunFrames(3);
    auto& p = *PlayerProfileManager::instance();
    ASSERT_TRUE(p.isLoaded());
    p.SetAge(30);
    p.SetGender(2);
    EXPECT_FALSE(p.IsProfileComplete());  // still "insert name"
    p.SetName("");
    EXPECT_FALSE(p.IsProfileComplete());
    p.SetName("Ada");
    EXPECT_TRUE(p.IsProfileComplete());
    EXPECT_FALSE(p.IsEmailValid());
    struct AgeCase {
        int age;
        bool valid;
    };
    // Probes both sides of each limit: ages 13 to 109 are valid, 12 and 110 are not. The method on
    // the stored age and the static one must agree.
    for (auto [age, valid] :
         {AgeCase{12, false}, AgeCase{13, true}, AgeCase{109, true}, AgeCase{110, false}}) {
        p.SetAge(age);
        EXPECT_EQ(p.IsAgeValid(), valid) << age;
        EXPECT_EQ(PlayerProfileManager::IsAgeValid(age), valid) << age;
    }
    p.SetGender(3);
    EXPECT_FALSE(p.IsGenderValid());
    p.SetFb(false);
    EXPECT_TRUE(p.GetFb());
    EXPECT_FALSE(saves().saveObject()->playerProfile.fb);
}

class WalletTest : public testing::PersistenceFixture {};

TEST_F(WalletTest, PayoutsReachTheWalletOnceTheOfferwallAppearsHoweverLate) {
    std::vector<std::pair<std::int32_t, VaultTransferType>> transfers;
    testing::FakeWallet server;
    server.transfer = [&](std::int32_t v, std::function<void(bool)>, VaultTransferType type) {
        transfers.emplace_back(v, type);
    };
    testing::FakeOfferwall offerwall;
    auto& wallet = loop().CreateObject("GameWalletManager").AddComponent<GameWalletManager>();
    // The first attempt finds no payout delegate here, which leaves the manager waiting for the
    // announcement.
    host().RunFor(30);
    EXPECT_FALSE(wallet.registered());
    GenericVoidDelegate<std::int32_t> payoutClaimed;
    offerwall.payoutClaimed = &payoutClaimed;
    offerwall.Announce();
    EXPECT_TRUE(wallet.registered());
    payoutClaimed.NotifyAction(150);
    using Transfers = std::vector<std::pair<std::int32_t, VaultTransferType>>;
    EXPECT_EQ(transfers, (Transfers{{150, VaultTransferType::FromAdjoe}}));
    wallet.gameObject().Destroy();
    // No frame runs after Destroy(), so the handler must already be gone; otherwise a second
    // transfer of 10 would show up.
    payoutClaimed.NotifyAction(10);
    EXPECT_EQ(transfers, (Transfers{{150, VaultTransferType::FromAdjoe}}));
}

}  // namespace
}  // namespace pw
