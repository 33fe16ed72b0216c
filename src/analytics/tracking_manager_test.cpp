/*
 * Runs the real TrackingManager on a headless host and checks what arrives at both receivers:
 * events read back from the backend's database, and events and impressions recorded by the
 * scripted attribution service. TrackingFixture scripts the SDK answers, starts the online
 * services and lets host time pass. The reporting tests start the game, flush, note how many
 * events are stored, act, flush again and compare what was added. The last test puts a scripted
 * web server in the backend's place to look at a single request.
 */
#include "analytics/tracking_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/headless/headless_host.h"
#include "host/log.h"
#include "monetization/ads_manager.h"
#include "online/online_fixture.h"
#include "testing/test_web_server.h"

namespace pw {
namespace {

using Json = nlohmann::ordered_json;
using Kind = AttributionTypedEventKind;

// One event line as the backend's event service stored it.
struct StoredEvent {
    // Both come from columns of their own, while line holds the parsed body; the event's own
    // fields sit in it under event_data.
    std::string name, type;
    Json line;
};

// Adds to the online fixture a way to start the manager under test and to read its reports, from
// the scripted attribution service and from the server's database.
class TrackingFixture : public testing::OnlineFixture {
  protected:
    // The startup scene's online services with the real tracking manager, the attribution
    // service answering with `userId`.
    void StartTracked(const std::string& userId = "player-t", double attributionDelay = 0) {
        identity_.reset();
        std::string error;
        // The id is pasted into the JSON as it is, so it must not contain quotes or backslashes.
        // std::to_string turns a delay of 30 into 30.000000, which is still a valid JSON number.
        auto scenario = SdkScenario::Parse(
            R"({"attribution": {"userId": ")" + userId +
                R"(", "campaignName": "spring", "channelName": "video", "networkName": "net",
                "installId": "inst-1", "sourceId": "src-1", "sourcePlacement": "top",
                "delaySeconds": )" +
                std::to_string(attributionDelay) + R"(},
                "advertisingId": {"id": "ad-42", "delaySeconds": 2},
                "mediationInitializedAfterSeconds": 1})",
            &error);
        // In a helper ASSERT returns from the helper alone, not from the test. Here it keeps the
        // next line from dereferencing an empty optional.
        ASSERT_TRUE(scenario) << error;
        host().LoadSdkScenario(*scenario);
        // Created after the scenario is loaded, because the manager turns to the SDKs from its
        // first callbacks on.
        loop().CreateObject("TrackingManager").AddComponent<TrackingManager>();
        StartServices();
    }
    TrackingManager& tracking() { return *TrackingManager::instance(); }
    ScriptedAttribution& attribution() { return host().scriptedAttribution(); }

    // Every event the backend stored, in the order it stored them.
    std::vector<StoredEvent> Stored() {
        // Reads the server's database directly and read-only, so looking does not change what is
        // stored. A failure to open or to query gives an empty list rather than a test failure,
        // which is why the tests check the size before they index.
        std::vector<StoredEvent> events;
        sqlite3* db = nullptr;
        const std::string path = (dir_->path() / "server.db").string();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and that handle has to
            // be closed as well; closing a null one does nothing.
            sqlite3_close(db);
            return events;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT event_name, event_type, body FROM events ORDER BY rowid", -1,
                           &st, nullptr);
        // st stays null when the statement cannot be prepared, for instance because the table does
        // not exist. The loop is skipped then, and sqlite3_finalize accepts null.
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
            auto text = [&](int i) {
                // A NULL column comes back as a null pointer, from which no std::string may be
                // built, so it is read as empty text.
                const auto* t = sqlite3_column_text(st, i);
                return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : "";
            };
            // The last argument switches exceptions off: a body that is not JSON becomes a
            // discarded value, and the row still counts as stored.
            events.push_back({text(0), text(1), Json::parse(text(2), nullptr, false)});
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return events;
    }
    // Lets the event client flush what is queued (it sends at most every 5 s).
    void Flush() { host().RunFor(6); }
};

// Follows the identity chain to its end. The advertising id is scripted with a delay of 2 seconds,
// so finding it in the start event shows that this event was sent after the id had arrived and not
// merely after the player was confirmed.
TEST_F(TrackingFixture, TheAttributionIdIsConfirmedAndTheGameGoesOnline) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    EXPECT_EQ(tracking().userId(), "player-t");
    EXPECT_EQ(tracking().advertisingId(), "ad-42");
    EXPECT_TRUE(tracking().mediationInitialized());
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "USER_ID Validated"));
    EXPECT_EQ(*online().OnlineSdkRawObject()->defaultRequestHeaders()->Find("X-Advertiser-Id"),
              "ad-42");
    Flush();
    // The user event, with the device and the attribution answer.
    const auto events = Stored();
    ASSERT_FALSE(events.empty());
    // The start event has to be the first one stored, ahead of whatever else the running game
    // reports.
    const StoredEvent& start = events.front();
    EXPECT_EQ(start.name, "app.start.system");
    EXPECT_EQ(start.type, "core_platform");
    const Json& data = start.line["event_data"];
    EXPECT_EQ(data["user_id"], "player-t");
    EXPECT_EQ(data["advertiser_id"], "ad-42");
    EXPECT_EQ(data["device_model"], host().DeviceModel());
    EXPECT_EQ(data["language"], host().SystemLanguage());
    EXPECT_EQ(data["build_version"], host().AppVersion());
    EXPECT_EQ(data["attribution_network"], "net");
    EXPECT_EQ(data["attribution_channel"], "video");
    EXPECT_EQ(data["attribution_campaign"], "spring");
    EXPECT_EQ(data["attribution_source"], "src-1");
    EXPECT_EQ(data["attribution_placement"], "top");
    EXPECT_EQ(data["attribution_installId"], "inst-1");
}

// The error goes to the callback in Startup that ignores it, so no id is set and no second request
// follows. Running for 120 seconds shows that the state lasts and was not just caught before an
// answer.
TEST_F(TrackingFixture, AFailedAttributionLeavesThePlayerUnknownAndTheGameOffline) {
    identity_.reset();
    std::string error;
    host().LoadSdkScenario(
        *SdkScenario::Parse(R"({"attribution": {"error": "no answer"}})", &error));
    loop().CreateObject("TrackingManager").AddComponent<TrackingManager>();
    StartServices();
    host().RunFor(120);
    EXPECT_FALSE(tracking().isInitialized());
    EXPECT_FALSE(online().IsLoggedIn());
}

TEST_F(TrackingFixture, OneRewardNotificationOfTheMediationSdkIsAShowAndAFinish) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    Flush();
    // Start-up stores events of its own, so the indexes below count from here.
    const std::size_t before = Stored().size();
    ScriptedAdMediation& ads = host().scriptedAdMediation();
    ads.NotifyRewarded("lucky_spin", "netA");
    ads.NotifyClicked("bonus", "netB");
    Flush();
    const auto events = Stored();
    // Two notifications make three events: the reward gives a show and a finish, the click gives
    // one more.
    ASSERT_EQ(events.size(), before + 3);
    EXPECT_EQ(events[before].name, "ad.show.user");
    EXPECT_EQ(events[before + 1].name, "ad.finish.user");
    EXPECT_EQ(events[before + 1].line["event_data"]["ad_network"], "netA");
    EXPECT_EQ(events[before + 2].name, "ad.click.user");
    EXPECT_EQ(events[before + 2].line["event_data"]["ad_placement"], "bonus");
    // Switched off, the manager listens no more; the adapter it handed the attribution service
    // keeps feeding that service its impressions.
    const std::size_t listening = ads.listeners();
    tracking().gameObject().SetActive(false);
    // Exactly one fewer: OnDisable removes the listener that OnEnable registered and nothing else.
    EXPECT_EQ(ads.listeners(), listening - 1);
}

// The same set-up with a backend that issues its own player ids instead of taking over the one
// from the attribution service.
class TrackingAssignedIdTest : public TrackingFixture {
  protected:
    bool AssignUserIds() const override { return true; }
};

// Covers the branch of ConfirmedId in which the token's subject differs from the candidate. The
// manager alone taking the new id is not enough: the online manager's default headers must carry
// it too, under all three names.
TEST_F(TrackingAssignedIdTest, TheTokenSubjectReplacesTheAttributionIdInEveryLaterHeader) {
    StartTracked("attributed-1");
    ASSERT_TRUE(RunUntilInitialized());
    const std::string id = tracking().userId();
    EXPECT_NE(id, "attributed-1");
    // The text form of a UUID has 32 hex digits and 4 hyphens, which makes 36 characters; the
    // value itself cannot be known beforehand.
    EXPECT_EQ(id.size(), 36u) << "a UUID from the backend";
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "USER_ID Change Detected. \nOLD Id: attributed-1"));
    const auto& headers = *online().OnlineSdkRawObject()->defaultRequestHeaders();
    for (const char* name : {"X-User-Id", "X-Pathlyne-Uuid", "X-User-Uuid"}) {
        EXPECT_EQ(*headers.Find(name), id) << name;
    }
    // The backend knows the player by that id: the profile came from it.
    EXPECT_TRUE(online().HasState(OnlineState::ValidProfile));
}

// One row of the table: a report to make and everything that it must cause at both receivers. An
// empty attribution list is a demand as well, namely that nothing is published.
struct CatalogueCase {
    const char* name;
    std::function<void(TrackingManager&)> report;
    std::string eventName;  // "" when nothing goes to the event service
    std::string eventType;
    // Json is the ordered kind here, so the fields have to be listed in the order in which the
    // event writes them.
    Json data;  // the fields after user_id and session_id
    std::vector<PublishedAttributionEvent> attribution;
};

// kind keeps the record's default, which stands for a simple event; the two helpers below set it
// themselves.
PublishedAttributionEvent Simple(std::string name) {
    PublishedAttributionEvent e;
    e.name = std::move(name);
    return e;
}
PublishedAttributionEvent Detailed(std::string name, std::string cat, std::string elem,
                                   std::string action) {
    PublishedAttributionEvent e;
    e.kind = PublishedAttributionEvent::Kind::Detailed;
    e.name = std::move(name);
    e.category = std::move(cat);
    e.element = std::move(elem);
    e.action = std::move(action);
    return e;
}
// Takes the same arguments and defaults as the manager's own Typed helper, so a row names just the
// values that its report sets.
PublishedAttributionEvent TypedEvent(Kind kind, std::string a, std::string b = {},
                                     std::string c = {}, double value = 0, std::string unit = {}) {
    PublishedAttributionEvent e;
    e.kind = PublishedAttributionEvent::Kind::Typed;
    e.typed = AttributionTypedEvent{kind,         std::move(a), std::move(b),
                                    std::move(c), value,        std::move(unit)};
    return e;
}

// Reports a detailed event, a simple one and a typed one, in that order, and expects them as
// typed, simple, detailed: the typed one does not wait, and of the held ones the simple list is
// published first.
TEST_F(TrackingFixture, DetailedAndSimpleEventsWaitForTheUserId) {
    // The answer is scripted to take 30 seconds, so the id is still missing two frames after the
    // start. The limit of 60 further down leaves room for the account creation that follows the
    // answer.
    StartTracked("player-t", 30);
    host().RunFrames(2);
    tracking().TrackEvent("first", "a", "b", "c");
    tracking().TrackEvent("second");
    tracking().TrackCoins(5, "wheel");  // typed: at once
    // Checked before the id arrives: the one event that is out has to be the typed one, although
    // it was reported last.
    ASSERT_EQ(attribution().published().size(), 1u);
    EXPECT_EQ(attribution().published()[0].kind, PublishedAttributionEvent::Kind::Typed);
    ASSERT_TRUE(host().RunUntil([this] { return tracking().isInitialized(); }, 60));
    const auto& published = attribution().published();
    ASSERT_EQ(published.size(), 3u);
    // The held simple events go first, then the detailed ones, each list in report order.
    EXPECT_EQ(published[1], Simple("second"));
    EXPECT_EQ(published[2], Detailed("first", "a", "b", "c"));
}

// Shared by two rows, because TrackAdjoeOpened and TrackFTUE1StAdJoeOfferwallPopup differ in the
// event that they Send and not in what they publish. The order is that of PublishOfferwallOpened.
std::vector<PublishedAttributionEvent> OfferwallOpened() {
    return {TypedEvent(Kind::OfferwallShown, "AdjoeSDK", "Adjoe", "AdjoeOpen"),
            TypedEvent(Kind::LevelStarted, "AdjoeOpenStart", "AdjoeOpen"),
            Simple("AdOfferwallShowEvent")};
}
// The three fields that the ad events have in common, in the order in which they are written; With
// puts further ones behind them.
Json Ad(const std::string& sdk, const std::string& network, const std::string& placement) {
    return Json{{"ad_sdk_name", sdk}, {"ad_network", network}, {"ad_placement", placement}};
}
// base is the function's own copy, so the caller's value is untouched. In ordered JSON a new key
// lands at the end, which is where the comparison expects duration.
Json With(Json base, const std::string& key, Json value) {
    base[key] = std::move(value);
    return base;
}

// Builds the table of reports with values that tell the branches apart: -50 and 30 for sink and
// source, 12.7 coins for the fraction that is cut off in one event and kept in the other, and 0
// coins for the side on which zero falls.
std::vector<CatalogueCase> Catalogue() {
    // Both locals are copied into the lambda of the PayoutSnapshot row. It runs after this
    // function has returned, so capturing them by reference would leave it with dangling
    // references.
    Online::PayoutStatus status;
    status.id = "p-1";
    status.status = "pending";
    // Sets the amount and the status alone. The snapshot is expected to show it behind the payout,
    // with item_id "dynamic" and cost 0, while the payout itself shows value 0.
    Online::WalletLog::Entry entry;
    entry.value.amount = 300;
    entry.extra.status = "paid";
    // Rows with an empty event name also leave type and data empty: such a report must not reach
    // the event service. The Silent row expects nothing at either receiver, as
    // TrackPayoutCardRevealed has an empty body.
    return {
        {"NewTier",
         [](auto& t) { t.TrackNewTierUnlocked(3); },
         "object.unlocked.user",
         "game_specific",
         Json{{"item_id", 3}},
         {}},
        {"CurrencySpent",
         [](auto& t) { t.TrackUserCurrencyEvent("coins", 120, -50); },
         "resource.refresh.system",
         "monetization",
         Json{{"currency_type", "coins"}, {"currency_value", 120}, {"sink", -50}, {"source", 0}},
         {}},
        {"CurrencyGained",
         [](auto& t) { t.TrackUserCurrencyEvent("coins", 150, 30); },
         "resource.refresh.system",
         "monetization",
         Json{{"currency_type", "coins"}, {"currency_value", 150}, {"sink", 0}, {"source", 30}},
         {}},
        {"Vault",
         [](auto& t) { t.TrackVault(); },
         "vault.refresh.system",
         "monetization",
         Json{{"vault_amount", 0}, {"vault_status", 0}, {"amount_flow", 0}, {"transfer_type", 0}},
         {}},
        {"Wallet",
         [](auto& t) { t.TrackWallet(-20); },
         "wallet.refresh.system",
         "monetization",
         Json{{"wallet_amount", 0}, {"sink", -20}, {"source", 0}},
         {}},
        {"VaultTransfer",
         [](auto& t) {
             // The transfer type is expected as its number, 2, and the moved amount as 7, while
             // both balance fields show the 0 of an empty vault.
             t.TrackVaultToWalletTransfersEvent(7, VaultTransferType::FromWelcomeBonus);
         },
         "vault.refresh.system",
         "monetization",
         Json{{"vault_amount", 0}, {"vault_status", 0}, {"amount_flow", 7}, {"transfer_type", 2}},
         {}},
        {"OfferwallOpened", [](auto& t) { t.TrackAdjoeOpened(); }, "adjoe.offerwall.user",
         "monetization", Json::object(), OfferwallOpened()},
        {"FirstOfferwallPopup", [](auto& t) { t.TrackFTUE1StAdJoeOfferwallPopup(); },
         "ftue.first_adjoe_interaction.user", "game_specific", Json::object(), OfferwallOpened()},
        {"OfferwallOpen",
         [](auto& t) { t.TrackAdjoeOfferwallOpen("sdk", "net", "place"); },
         "adjoe.offerwall.user",
         "monetization",
         Ad("sdk", "net", "place"),
         {}},
        {"OfferwallClick",
         [](auto& t) { t.TrackAdjoeClickEvent(); },
         "ad_offerwall.click.user",
         "monetization",
         Ad("adjoe", "", ""),
         {}},
        {"PermissionShow",
         [](auto& t) { t.TrackAdjoePermissionShow(); },
         "ftue.adjoe_permission_show.user",
         "progression",
         Json::object(),
         {}},
        {"PermissionClose",
         [](auto& t) { t.TrackAdjoePermissionClose("granted"); },
         "ftue.adjoe_permission_close.user",
         "progression",
         Json{{"permissions_status", "granted"}},
         {}},
        {"RewardedShow",
         [](auto& t) { t.TrackAdRewardedShowEvent("lucky_spin"); },
         "ad.show.system",
         "monetization",
         Ad(MediationSdkCode, "", "lucky_spin"),
         {TypedEvent(Kind::RewardedAdShown, MediationSdkName, "", "lucky_spin")}},
        {"RewardedCancel",
         [](auto& t) { t.TrackAdRewardedCancelEvent("lucky_spin", 1500); },
         "ad.cancel.system",
         "monetization",
         With(Ad(MediationSdkCode, "", "lucky_spin"), "duration", 1500),
         {TypedEvent(Kind::RewardedAdStopped, MediationSdkName, "", "lucky_spin", 1500,
                     "milliseconds")}},
        {"AdClick",
         [](auto& t) { t.TrackADClick("bonus", "netA"); },
         "ad.click.user",
         "monetization",
         Ad(MediationSdkCode, "netA", "bonus"),
         {TypedEvent(Kind::RewardedAdClicked, MediationSdkName, "", "bonus")}},
        {"AdShow",
         [](auto& t) { t.TrackADShow("bonus", "netA"); },
         "ad.show.user",
         "monetization",
         Ad(MediationSdkCode, "netA", "bonus"),
         {TypedEvent(Kind::RewardedAdClosed, MediationSdkName, "", "bonus")}},
        {"AdFinished",
         [](auto& t) { t.TrackADFinished("bonus", "netA"); },
         "ad.finish.user",
         "monetization",
         With(Ad(MediationSdkCode, "netA", "bonus"), "duration", 0),
         {TypedEvent(Kind::RewardedAdClosed, MediationSdkName, "", "bonus")}},
        {"WheelSpin",
         [](auto& t) { t.TrackWheelSpin("coins", 80); },
         "wheel.spin.user",
         "progression",
         Json{{"rewardType", "coins"}, {"amount", 80}},
         {}},
        {"CoinsGained",
         [](auto& t) { t.TrackCoins(12.7, "wheel"); },
         "coins.refresh.system",
         "monetization",
         Json{{"amount", 12}, {"placement", "wheel"}},
         {TypedEvent(Kind::ResourceGained, "currency", "coins", "", 12.7)}},
        {"CoinsZero",
         [](auto& t) { t.TrackCoins(0, "slots"); },
         "coins.refresh.system",
         "monetization",
         Json{{"amount", 0}, {"placement", "slots"}},
         {TypedEvent(Kind::ResourceSpent, "currency", "coins", "", 0)}},
        {"Dollars",
         [](auto& t) { t.TrackDollars(-0.5); },
         "",
         "",
         {},
         {TypedEvent(Kind::ResourceSpent, "currency", "dollars", "", -0.5)}},
        {"CoinsFromOfferwall",
         [](auto& t) { t.TrackCoinsFromAdjoe(40); },
         "",
         "",
         {},
         {TypedEvent(Kind::ResourceGained, "CoinsFromAdjoe", "Coins", "40", 40)}},
        {"ScreenTime",
         [](auto& t) { t.TrackUserScreenTimeInMinutes(15); },
         "screen_time",
         "game_specific",
         Json{{"minutes", 15}},
         {Simple("user_screentime_15")}},
        {"CardClaimed",
         [](auto& t) { t.TrackPayoutCardClaimed(2, 500, "500"); },
         "payout.click_option.user",
         "monetization",
         Json{{"item_id", 2}, {"cost", 500}, {"value", "500"}},
         {}},
        {"PayoutSnapshot",
         [=](auto& t) { t.TrackPayoutStatus({status}, {entry}); },
         "payout.snapshot.user",
         "monetization",
         Json{
             {"payout_status_list",
              Json::array(
                  {Json{{"value", 0}, {"cost", 0}, {"status", "pending"}, {"item_id", "p-1"}},
                   Json{
                       {"value", 300}, {"cost", 0}, {"status", "paid"}, {"item_id", "dynamic"}}})}},
         {}},
        {"FaceAccept",
         [](auto& t) { t.TrackFaceVerificationAccept(1); },
         "face_verification.accept.user",
         "verification",
         Json{{"counter", 1}},
         {}},
        {"FaceCancel",
         [](auto& t) { t.TrackFaceVerificationCancel(2); },
         "face_verification.cancel.user",
         "verification",
         Json{{"counter", 2}},
         {}},
        {"Detailed",
         [](auto& t) { t.TrackEvent("payout_attempt", "500", "", ""); },
         "",
         "",
         {},
         {Detailed("payout_attempt", "500", "", "")}},
        {"SimpleEvent",
         [](auto& t) { t.TrackEvent("spin_regular"); },
         "",
         "",
         {},
         {Simple("spin_regular")}},
        {"Tutorial",
         [](auto& t) { t.TrackTutorialFTUE("tutorial_step_1"); },
         "",
         "",
         {},
         {Simple("tutorial_step_1")}},
        {"Silent", [](auto& t) { t.TrackPayoutCardRevealed(1, 2, "2"); }, "", "", {}, {}},
    };
}

// Makes each report on its own, with a flush before and after it, so a difference in the count or
// in the published list belongs to the row named by the trace.
TEST_F(TrackingFixture, EveryOperationSendsItsCatalogueEventAndAttribution) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    Flush();
    for (const CatalogueCase& c : Catalogue()) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Stored().size();
        // Published events pile up from start-up and from earlier rows, so the list is emptied
        // before each report. Stored events stay in the database and are compared by count
        // instead.
        attribution().ClearPublished();
        c.report(tracking());
        Flush();
        const auto events = Stored();
        EXPECT_EQ(attribution().published(), c.attribution);
        // Such a row ends here, since there is no stored event whose name, type and data could be
        // compared.
        if (c.eventName.empty()) {
            EXPECT_EQ(events.size(), before);
            continue;
        }
        // Ends the whole test on failure, because events.back() would then belong to some other
        // report.
        ASSERT_EQ(events.size(), before + 1);
        const StoredEvent& e = events.back();
        EXPECT_EQ(e.name, c.eventName);
        EXPECT_EQ(e.type, c.eventType);
        // The session id cannot be known beforehand, so the stored one is copied into the
        // expectation and is merely required not to be empty. A missing id is read as empty and
        // fails that check.
        Json expected = {{"user_id", "player-t"},
                         {"session_id", e.line["event_data"].value("session_id", "")}};
        for (const auto& [key, value] : c.data.items()) {
            expected[key] = value;
        }
        EXPECT_FALSE(expected["session_id"].get<std::string>().empty());
        // Comparing the whole text is stricter than looking up the expected fields: an additional,
        // missing or reordered field fails as well.
        EXPECT_EQ(e.line["event_data"].dump(), expected.dump());
    }
}

// Follows one rewarded ad from the game's request to the credit. It checks the order and
// placements of the events, that the action runs once, and that the client and the backend agree
// on the vault.
TEST_F(TrackingFixture, AWatchedAdIsReportedWithItsPlacementsAndCreditedOnce) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    SdkScenario::Ads ads;
    // The scripted click comes 4 seconds into the ad and before the reward, which is why
    // ad.click.user stands second in the expected list.
    ads.clickAtSeconds = 4;
    host().scriptedAdMediation().SetScenario(ads);
    loop().CreateObject("AdsManager").AddComponent<AdsManager>();
    // The ad is requested after AdsManager has registered its callbacks, since the outcome comes
    // back through them.
    ASSERT_TRUE(host().RunUntil([] { return AdsManager::instance()->callbacksRegistered(); }, 10));
    host().RunFor(2);
    Flush();
    const std::size_t before = Stored().size();
    const std::int32_t vaultBefore = online().VaultAmount();
    int paid = 0;
    AdsManager::instance()->WatchRewardedAdWithAction("double_reward", [&] { ++paid; }, {});
    host().RunFor(31);
    Flush();
    EXPECT_EQ(paid, 1);
    std::vector<std::pair<std::string, Json>> ad;
    const auto stored = Stored();
    for (std::size_t i = before; i < stored.size(); ++i) {
        const StoredEvent& e = stored[i];
        // Events of other kinds may be stored in between, so just the names that start with "ad."
        // are picked. With position 0, rfind looks at the start alone, and
        // "ad_offerwall.click.user" would not match.
        if (e.name.rfind("ad.", 0) == 0) {
            ad.emplace_back(e.name, e.line["event_data"]);
        }
    }
    const std::vector<std::string> names = {"ad.show.system", "ad.click.user", "ad.show.user",
                                            "ad.finish.user"};
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(ad.size(), names.size());
    for (std::size_t i = 0; i < ad.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ad[i].first, names[i]);
        EXPECT_EQ(ad[i].second["ad_sdk_name"], MediationSdkCode);
        // The game's own report names its placement; the SDK's notifications name the SDK's.
        EXPECT_EQ(ad[i].second["ad_placement"], i == 0 ? "double_reward" : "DefaultRewardedVideo");
        EXPECT_EQ(ad[i].second["ad_network"], i == 0 ? "" : "ScriptedNetwork");
    }
    EXPECT_GT(online().VaultAmount(), vaultBefore);
    // Asks the backend for its own figure, so a credit that was added on the client alone would
    // fail here.
    EXPECT_EQ(CallJson("GET", "/wallet/v1/vault/balance")["amount"], online().VaultAmount());
}

// Impressions take a path of their own, from the ad SDK through the forwarder to the attribution
// service, without passing through the Track methods or the event client.
TEST_F(TrackingFixture, EveryAdImpressionReachesTheAttributionServiceAsItCameUntilTheManagerGoes) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    SdkScenario::Ads scenario;
    scenario.network = "netImp";
    scenario.impressionRevenue = 0.0125;
    host().scriptedAdMediation().SetScenario(scenario);
    loop().CreateObject("AdsManager").AddComponent<AdsManager>();
    ASSERT_TRUE(host().RunUntil([] { return AdsManager::instance()->callbacksRegistered(); }, 10));
    host().RunFor(2);
    EXPECT_TRUE(attribution().impressions().empty()) << "nothing shown yet";

    AdsManager::instance()->WatchRewardedAdWithAction("lucky_spin", [] {}, {});
    host().RunFor(31);
    int finished = 0;
    // An interstitial is shown as well, because the listener from OnEnable handles rewarded
    // callbacks alone, while the forwarder has to pass on both kinds.
    ASSERT_TRUE(AdsManager::instance()->RequestInterstial([&] { ++finished; }));
    host().RunFor(31);
    EXPECT_EQ(finished, 1);
    // Expected field for field: the scripted network and the revenue of 0.0125 have to come
    // through unchanged, and the rewarded ad comes first because it was shown first.
    AdImpressionData rewarded{
        "netImp", "rewarded_video", "DefaultRewardedVideo", "netImp rewarded_video", "ZZ",
        0.0125,   "estimated"};
    AdImpressionData interstitial{
        "netImp", "interstitial", "DefaultInterstitial", "netImp interstitial", "ZZ",
        0.0125,   "estimated"};
    EXPECT_EQ(attribution().impressions(), (std::vector<AdImpressionData>{rewarded, interstitial}));

    // Without the manager no adapter feeds the service any more.
    tracking().gameObject().Destroy();
    // Gives the destruction time to take effect before the next ad. The manager owns the
    // forwarder, so the forwarder goes with it.
    host().RunFrames(2);
    host().RunFor(2);
    AdsManager::instance()->WatchRewardedAdWithAction("lucky_spin", [] {}, {});
    host().RunFor(31);
    // Two rewarded shows prove that the second ad really ran. The unchanged count of 2 impressions
    // therefore means that nothing was forwarded, not that nothing was shown.
    EXPECT_EQ(host().scriptedAdMediation().rewardedShows(), 2);
    EXPECT_EQ(attribution().impressions().size(), 2u);
}

// OnApplicationPause reports nothing until the event client is initialized, so the game is started
// in full before the pause.
TEST_F(TrackingFixture, PauseAndResumeAreReportedOnceTheClientRuns) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    Flush();
    const std::size_t before = Stored().size();
    host().Pause();
    host().Resume();
    Flush();
    const auto events = Stored();
    ASSERT_GT(events.size(), before);
    // The resume is the last thing reported, so it has to be the last event stored, whichever way
    // the pause event went.
    EXPECT_EQ(events.back().name, "app.resume.system");
    EXPECT_EQ(events.back().type, "core_platform");
    // The pause event went out, or waits in the client's backup for the next cold start.
    bool pauseKept = false;
    for (std::size_t i = before; i < events.size(); ++i) {
        pauseKept = pauseKept || events[i].name == "app.pause.user";
    }
    // No file name is assumed: each file in the cache directory is searched for the event name as
    // plain text, so the check relies on the backup keeping names readable.
    for (const auto& file : std::filesystem::directory_iterator(host().TemporaryCachePath())) {
        pauseKept = pauseKept ||
                    testing::ReadBytes(file.path()).find("app.pause.user") != std::string::npos;
    }
    EXPECT_TRUE(pauseKept);
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

// Takes a player through earning, a transfer and a profile save, kills the game and the backend,
// and expects the profile and both balances to be back after the restart.
TEST_F(TrackingFixture, AKilledAndRestartedGameKeepsItsProfileWalletAndVault) {
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    bool credited = false;
    // The flag takes the call's result and not just its end, so a refused credit keeps it false
    // and lets the wait below run out.
    online().PostAdImpression([&](bool ok) { credited = ok; });
    ASSERT_TRUE(host().RunUntil([&] { return credited; }, 30));
    const std::int32_t earned = online().VaultAmount();
    // With less than 2, half of it would round down to 0 and the transfer would prove nothing.
    ASSERT_GE(earned, 2);
    bool moved = false;
    online().TransferToWallet(
        earned / 2, [&](bool ok) { moved = ok; }, VaultTransferType::FromSlots);
    ASSERT_TRUE(host().RunUntil([&] { return moved; }, 30));
    SaveManager::instance()->saveObject()->countryIso = "DE";
    // Going to the background uploads the profile at once.
    host().Pause();
    host().Resume();
    // Waited for to the end, because the kill below could cut off an upload under way, and the
    // country would then be missing after the restart.
    Task<> upload = online().UploadSaveObject();
    ASSERT_TRUE(host().RunUntil([&] { return upload.IsCompleted(); }, 30));
    Flush();

    // Both die without a word; the backend comes back on the same database.
    server_->Kill();
    Restart();
    ASSERT_TRUE(server_->Restart()) << server_->error();
    // Set again before StartTracked, because OnCreated works out the backend address once from the
    // settings that are current at that moment.
    BuildSettings::SetCurrent(server_->GameSettings());
    StartTracked();
    ASSERT_TRUE(RunUntilInitialized());
    EXPECT_EQ(SaveManager::instance()->saveObject()->countryIso, "DE");
    EXPECT_EQ(online().WalletAmount(), earned / 2);
    // The vault keeps what the integer division leaves: 5 earned gives 2 in the wallet and 3 in
    // the vault, which add up to 5 again.
    EXPECT_EQ(online().VaultAmount(), earned - earned / 2);
    Flush();
    const nlohmann::json totals = server_->Admin("GET", "/totals");
    // The defaults, false here and -1 below, cannot pass, so an answer without these keys fails
    // instead of slipping through.
    EXPECT_TRUE(totals.value("balanced", false)) << totals.dump();
    EXPECT_EQ(totals.value("wallets", -1), earned / 2) << totals.dump();
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

// Built on the core fixture and not on the online one, so the test supplies the server's answers
// itself and can see the requests as they came in.
class TrackingWireTest : public testing::CoreFixture {};

// Pins down the form of the first request that the game sends: method, path, body and headers. A
// header that is added, dropped or given another value shows up in the comparison.
TEST_F(TrackingWireTest, TheAccountCreationCarriesItsSevenHeadersAndNoKeys) {
    testing::TestWebServer server;
    BuildSettings settings;
    settings.backendHost = server.base();
    settings.analyticsHost = server.base();
    // Has to come before the manager is created, since OnCreated takes the backend address from
    // these settings.
    BuildSettings::SetCurrent(settings);
    // A token whose middle part is base64url without padding: {"sub":"cand-1","exp":1}.
    server.Answer(
        "/auth/v1/create",
        testing::ScriptedAnswer(
            200,
            R"({"accessToken":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJjYW5kLTEiLCJleHAiOjF9.c2ln"})"));
    std::string error;
    host().LoadSdkScenario(*SdkScenario::Parse(
        R"({"attribution": {"userId": "cand-1"}, "advertisingId": {"id": "a"}})", &error));
    loop().CreateObject("TrackingManager").AddComponent<TrackingManager>();
    // Needed although the test is about tracking: Startup does not ask for the attribution id
    // until an OnlineManager exists and reports a network.
    loop().CreateObject("OnlineManager").AddComponent<OnlineManager>();
    ASSERT_TRUE(host().RunUntil([] { return TrackingManager::instance()->isInitialized(); }, 30));
    // The token's subject equals the scripted candidate, so ConfirmedId takes the branch that
    // keeps the id and logs the validation.
    EXPECT_EQ(TrackingManager::instance()->userId(), "cand-1");
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "USER_ID Validated"));
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The account creation is expected to be the first request of all, so nothing else may reach
    // the server ahead of it.
    const testing::RecordedRequest& create = requests.front();
    EXPECT_EQ(create.method, "POST");
    EXPECT_EQ(create.target, "/auth/v1/create");
    // The request carries no fields, so its body is an empty object; the identity travels in the
    // headers alone.
    EXPECT_EQ(create.body, "{}");
    testing::HeaderList headers;
    for (const auto& h : create.headers) {
        // These two belong to the HTTP transfer and depend on the server's address and the body's
        // length, so they are left out of the comparison.
        if (h.first != "Host" && h.first != "Content-Length") {
            headers.push_back(h);
        }
    }
    EXPECT_EQ(headers, (testing::HeaderList{
                           {"Content-Type", "application/json"},
                           {"Accept", "application/json"},
                           {"X-User-Uuid", "cand-1"},
                           {"X-App-Id", host().PackageName()},
                           {"X-App-Version", "000"},
                           {"X-Locale", "en"},
                           {"X-Device-Id", host().DeviceUniqueIdentifier()},
                       }));
}

}  // namespace
}  // namespace pw
