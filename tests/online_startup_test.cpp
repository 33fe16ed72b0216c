// The online start-up against the real reference backend: the splash, the welcome bonus, the
// offerwall's pending rewards and the no-internet cover, through the game's own scenes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "analytics/tracking_manager.h"
#include "app/game_scenes.h"
#include "app/splash_screen.h"
#include "cards/basic_scratch_card.h"
#include "cards/card_container.h"
#include "cards/cards_screen.h"
#include "core/build_settings.h"
#include "core/core_fixture.h"
#include "core/global_callbacks.h"
#include "core/runtime_scene_manager.h"
#include "core/timer_utility.h"
#include "host/log.h"
#include "host/screen_space.h"
#include "monetization/adjoe_manager.h"
#include "online/no_internet_listener.h"
#include "online/online_manager.h"
#include "online/welcome_bonus_manager.h"
#include "persistence/save_manager.h"
#include "testing/backend_process.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

std::string LogText() {
    std::string out;
    for (const auto& e : Log::Entries()) {
        out += e.text + "\n";
    }
    return out;
}

class OnlineStartupTest : public testing::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Log::Clear();
        SaveManager::isOnline = true;
        server_ = std::make_unique<testing::BackendProcess>((dir_->path() / "server.db").string(),
                                                            host().PackageName());
        ASSERT_TRUE(server_->running()) << server_->error();
        BuildSettings::SetCurrent(server_->GameSettings());
    }
    void TearDown() override {
        CoreFixture::TearDown();
        server_.reset();
    }

    // The game as a phone starts it: the startup scene with its services and the splash.
    void Boot() {
        app::RegisterGameScenes(loop());
        loop().LoadScene(static_cast<int>(SceneIndex::Preloader));
    }
    // The game killed and started again on the same device (same player, same save folder).
    void KillAndBoot() {
        GlobalCallbacks::UnregisterAll();
        TimerUtility::Reset();
        Restart();
        Boot();
    }
    static bool InMenu() {
        auto* scenes = RuntimeSceneManager::instance();
        return scenes != nullptr && scenes->GetCurrent() == SceneIndex::MainMenu;
    }
    bool RunUntilMenu(double seconds = 120) { return host().RunUntil(&InMenu, seconds); }

    // The player the device is: the attribution stand-in's id, confirmed by the backend.
    std::string DeviceUser() { return "headless-" + host().DeviceUniqueIdentifier(); }
    nlohmann::json User() { return server_->Admin("GET", "/users/" + DeviceUser()); }
    int LedgerCount(const std::string& kind) {
        int n = 0;
        const nlohmann::json user = User();
        for (const auto& entry : user["ledger"]) {
            n += entry["kind"] == kind ? 1 : 0;
        }
        return n;
    }
    // The backend's totals balance, and the wallet and vault the game holds are the backend's.
    void ExpectMoneyAgrees() {
        const auto totals = server_->Admin("GET", "/totals");
        EXPECT_TRUE(totals["balanced"].get<bool>()) << totals.dump();
        EXPECT_EQ(totals["negativeBalances"], 0);
        const auto user = User();
        OnlineManager* online = OnlineManager::instance();
        ASSERT_NE(online, nullptr);
        EXPECT_EQ(online->WalletAmount(), user["wallet"].get<int>());
        EXPECT_EQ(online->VaultAmount(), user["vault"].get<int>());
    }
    void SetOfferwall(OfferwallScenario scenario) {
        host().scriptedOfferwall().SetScenario(std::move(scenario));
    }

    std::unique_ptr<testing::BackendProcess> server_;
};

TEST_F(OnlineStartupTest, TheSplashOpensTheMenuAfterItsFixedWaitsOnceEveryServiceIsReady) {
    const auto wallStart = std::chrono::steady_clock::now();
    Boot();
    host().RunFrames(1);
    const double start = host().now();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    const double seconds = host().now() - start;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Seven advances of 0.3 s; the backend's answers cost no virtual time on this host, and
    // the offerwall's half second hides behind the last two advances.
    EXPECT_GE(seconds, 7 * SplashScreen::stepTime);
    // A wait that is met already costs no frame: a few frames over at most, where a fixed wait
    // ends on the frame after its time is up.
    EXPECT_LE(seconds, 7 * SplashScreen::stepTime + 3 * host().options().frameDelta)
        << "frames over";
    EXPECT_LT(wall, 1.0) << "wall seconds from start to the main menu";
    EXPECT_EQ(AdjoeManager::instance()->initState(), InitState::Initialized);
    EXPECT_TRUE(OnlineManager::instance()->isInitialized());
    EXPECT_THAT(RuntimeSceneManager::instance()->sceneStack(),
                ElementsAre(SceneIndex::Preloader, SceneIndex::MainMenu));
    EXPECT_EQ(loop().activeSceneName(), "MainScreen");
    EXPECT_EQ(host().scriptedOfferwall().initCalls(), 1);
    EXPECT_EQ(host().scriptedOfferwall().lastOptions().userId, DeviceUser());
    EXPECT_EQ(host().scriptedOfferwall().lastAppHash(), BuildSettings::Current().offerwallAppHash);
}

TEST_F(OnlineStartupTest, TheSplashWaitsForTheOfferwallAndItsRetries) {
    struct Case {
        const char* what;
        OfferwallScenario offerwall;
        double atLeast, atMost;
    };
    OfferwallScenario slow;
    slow.initDelaySeconds = 10;
    OfferwallScenario failing;
    failing.initDelaySeconds = 1;
    failing.initFailures = 1;
    for (const Case& c : {Case{"slow", slow, 10.3, 11}, Case{"fails once", failing, 32, 33.5}}) {
        SCOPED_TRACE(c.what);
        KillAndBoot();
        SetOfferwall(c.offerwall);
        host().RunFrames(1);
        const double start = host().now();
        ASSERT_TRUE(RunUntilMenu()) << LogText();
        const double seconds = host().now() - start;
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
    }
}

TEST_F(OnlineStartupTest, ABannedPlayersSplashNeverEndsAndTheLogSaysWhy) {
    ASSERT_EQ(server_->CreateUser(DeviceUser(), host().PackageName()), DeviceUser());
    server_->Admin("POST", "/users/" + DeviceUser() + "/ban");
    Boot();
    EXPECT_FALSE(RunUntilMenu(600));
    EXPECT_TRUE(OnlineManager::instance()->IsUserBanned());
    EXPECT_NE(LogText().find("banned"), std::string::npos) << LogText();
    EXPECT_EQ(host().scriptedOfferwall().initCalls(), 0);
}

TEST_F(OnlineStartupTest, TheWelcomeBonusLandsInTheVaultOnceAcrossRestartsAndKills) {
    Boot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    ASSERT_TRUE(
        host().RunUntil([] { return WelcomeBonusManager::instance()->welcomeBonusAwarded(); }, 60));
    host().RunUntil([] { return OnlineManager::instance()->VaultAmount() > 0; }, 10);
    EXPECT_EQ(OnlineManager::instance()->VaultAmount(), 1000);
    EXPECT_TRUE(SaveManager::instance()->saveObject()->welcomeBonusDelivered);
    ExpectMoneyAgrees();

    // Killed before the save with the flag went up: the backend answers 120, which counts.
    KillAndBoot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    ASSERT_TRUE(
        host().RunUntil([] { return WelcomeBonusManager::instance()->welcomeBonusAwarded(); }, 60));
    EXPECT_TRUE(SaveManager::instance()->saveObject()->welcomeBonusDelivered);
    host().RunFor(70);  // the save goes up within a minute

    // Now the profile carries the flag: no claim at all.
    KillAndBoot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    EXPECT_TRUE(WelcomeBonusManager::instance()->welcomeBonusAwarded());
    EXPECT_EQ(LedgerCount("welcome_bonus"), 1);
    host().RunFor(5);
    ExpectMoneyAgrees();
    EXPECT_EQ(OnlineManager::instance()->VaultAmount(), 1000);
}

TEST_F(OnlineStartupTest,
       APendingPlaytimeRewardIsPaidOnceEvenWhenTheGameDiesBeforeTheAcknowledgement) {
    Boot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    host().RunFor(5);
    // The acknowledgement never gets an answer in this run: the backend's look at the pending
    // reward answers, and the game dies before the acknowledgement is through.
    server_->Admin(
        "PUT", "/faults",
        {{"rules",
          {{{"prefix", "/wallet/v1/aggregate/last-seen/acknowledge"}, {"dropRate", 1.0}}}}});
    ASSERT_EQ(
        server_->Admin("POST", "/users/" + DeviceUser() + "/playtime", {{"amount", 40}})["pending"],
        40);
    int payouts = 0;
    struct Counter {
        int* n;
        void On(std::int32_t) { ++*n; }
    } counter{&payouts};
    AdjoeManager::instance()->OnAdjoePayoutClaimed.Register(&counter, &Counter::On);
    // Passes after 120 s and 240 s more; the second one's acknowledgement is tried with the
    // request layer's retries (5, 25, 125, 625 s) and ends without an answer.
    host().RunFor(1500);
    AdjoeManager::instance()->OnAdjoePayoutClaimed.Unregister(&counter, &Counter::On);
    EXPECT_EQ(payouts, 0) << "an acknowledgement without an answer pays nothing";
    EXPECT_EQ(OnlineManager::instance()->WalletAmount(), 0);

    server_->Admin("DELETE", "/faults");
    KillAndBoot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    ASSERT_TRUE(host().RunUntil([] { return OnlineManager::instance()->WalletAmount() == 40; }, 60))
        << LogText();
    host().RunFor(2 * 3600.0);  // later passes find nothing more
    EXPECT_EQ(OnlineManager::instance()->WalletAmount(), 40);
    EXPECT_EQ(LedgerCount("playtime"), 1);
    ExpectMoneyAgrees();
    EXPECT_EQ(User()["wallet"], 40);
    EXPECT_EQ(User()["vault"], 1000);
}

TEST_F(OnlineStartupTest, OfferwallPlaytimeBookedByTheProviderBecomesWalletVouchers) {
    OfferwallScenario scenario;
    scenario.playMinutes = 3;
    scenario.vouchersPerMinute = 5;
    SetOfferwall(scenario);
    const auto settings = server_->GameSettings();
    host().scriptedOfferwall().SetBooker(
        OperatorApiBooker(settings.backendHost, testing::BackendProcess::AdminToken()));
    Boot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    ASSERT_TRUE(AdjoeManager::instance()->RequestOfferwall());
    ASSERT_TRUE(host().RunUntil([&] { return host().scriptedOfferwall().booked() == 15; }, 400));
    ASSERT_TRUE(
        host().RunUntil([] { return OnlineManager::instance()->WalletAmount() == 15; }, 3600))
        << LogText();
    host().RunFor(5);
    ExpectMoneyAgrees();
}

// Counts the cover notifications.
struct CoverLog {
    std::vector<bool> seen;
    void On(bool cover) { seen.push_back(cover); }
};

TEST_F(OnlineStartupTest, TheCoverShowsOnTheMainScreenOnlyAndNotifiesOncePerChange) {
    CoverLog covers;
    Boot();
    host().RunFrames(2);
    GlobalCallbacks::CoverScratchAreaDlg.Register(&covers, &CoverLog::On);
    // Offline on the startup scene: the splash waits, and no cover comes up there.
    host().SetNetworkReachable(false);
    host().RunFor(30);
    EXPECT_FALSE(InMenu());
    EXPECT_TRUE(covers.seen.empty());
    host().SetNetworkReachable(true);
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    host().RunFor(2);
    HostObject* cover = loop().Find("NoInternet");
    ASSERT_NE(cover, nullptr);
    HostObject* popup = cover->children().front().get();
    EXPECT_FALSE(popup->activeSelf());

    const auto popupsBefore = covers.seen.size();
    host().SetNetworkReachable(false);
    host().RunFor(5);
    EXPECT_TRUE(popup->activeSelf());
    host().SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    host().RunFor(5);
    EXPECT_FALSE(popup->activeSelf());
    // A resume makes the server time invalid until it is fetched again.
    host().Pause();
    host().Resume();
    host().RunFor(10);
    EXPECT_FALSE(popup->activeSelf());
    std::vector<bool> changes(covers.seen.begin() + static_cast<long>(popupsBefore),
                              covers.seen.end());
    EXPECT_THAT(changes, ElementsAre(true, false, true, false));
    GlobalCallbacks::CoverScratchAreaDlg.Unregister(&covers, &CoverLog::On);
}

// A card a studio keeps scratchable goes dark with the no-internet cover and keeps what was
// scratched: the listener's notification reaches it through the run-time values.
TEST_F(OnlineStartupTest, TheNoInternetCoverSwitchesScratchingOffUntilTheGameIsBack) {
    Boot();
    ASSERT_TRUE(RunUntilMenu()) << LogText();
    ASSERT_TRUE(host().RunUntil([] { return CardContainer::instance() != nullptr; }, 10));
    CardContainer* container = CardContainer::instance();
    container->cardTemplates = {[](HostObject& parent) -> BasicScratchCard& {
        return BuildBasicScratchCard(parent, true);
    }};
    container->ResetCards();
    const auto top = [&]() -> BasicScratchCard* {
        return container->cards.empty() ? nullptr : container->cards[0].get();
    };
    ASSERT_TRUE(host().RunUntil([&] { return top() != nullptr && top()->unlocked(); }, 10));
    host().RunFrames(2);
    ScratchArea* row = top()->progressScratchAreas.at(0).get();
    ASSERT_NE(row, nullptr);
    ScratchCard& surface = *row->manager->Card.get();
    const ScreenRect at = ScreenRectOf(row->gameObject());
    const Vec2 min = at.toScreen.Apply(at.min);
    const Vec2 max = at.toScreen.Apply({at.min.x + at.size.x, at.min.y + at.size.y});
    const float y = (min.y + max.y) / 2;
    const auto rub = [&](float from, float to) {
        host().Stroke({{min.x + (max.x - min.x) * from, y}, {min.x + (max.x - min.x) * to, y}},
                      1200);
        host().RunFrames(1);
    };
    rub(0.1f, 0.3f);
    const float scratched = surface.MaskTarget().ReadMean();
    ASSERT_GT(scratched, 0);

    host().SetNetworkReachable(false);
    host().RunFor(2);
    EXPECT_FALSE(surface.gameObject().activeInHierarchy());
    rub(0.3f, 0.9f);
    EXPECT_EQ(surface.MaskTarget().ReadMean(), scratched);

    host().SetNetworkReachable(true);
    ASSERT_TRUE(host().RunUntil([&] { return surface.gameObject().activeInHierarchy(); }, 30));
    EXPECT_EQ(surface.MaskTarget().ReadMean(), scratched);
    rub(0.3f, 0.9f);
    EXPECT_GT(surface.MaskTarget().ReadMean(), scratched);
}

}  // namespace
}  // namespace pw
