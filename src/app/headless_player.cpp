/*
 * Plays the game without a screen by pressing what a person could press, and prints what happens
 * as one JSON object per line. Start builds the host and brings up the main menu, Play takes one
 * action per round until the wanted spins are done, and Finish saves and prints the closing line;
 * Play needs the host and reporter that Start creates. Progress is judged by what PlayReporter
 * hears from the game's callbacks, not by the number of clicks. Waiting means running virtual time
 * on the host, with a limit on each wait for a condition, so a game that hangs ends in a reason
 * instead of an endless run.
 */
#include "app/headless_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/game_scenes.h"
#include "app/main_menu_tutorial.h"
#include "app/session_setup.h"
#include "app/shell_report.h"
#include "app/tutorial_follower.h"
#include "cards/feature_played_result.h"
#include "cards/levelup_popup_behaviour.h"
#include "cards/prize_card_visual_item.h"
#include "cards/prize_progress.h"
#include "cards/rate_manager.h"
#include "cards/rate_popup.h"
#include "cards/victory_popup_double_behaviour.h"
#include "core/global_callbacks.h"
#include "core/runtime_scene_manager.h"
#include "core/timer_utility.h"
#include "economy/config_builder.h"
#include "economy/csv_loading_manager.h"
#include "economy/currency.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "host/web_request.h"
#include "monetization/adjoe_manager.h"
#include "monetization/ads_manager.h"
#include "online/game_payout_manager.h"
#include "online/no_internet_listener.h"
#include "online/online_manager.h"
#include "online/paypal_login_behavior.h"
#include "online/welcome_bonus_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/local_file_path_assistant.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/player_profile_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/rate_save.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "slots/lucky_slots_machine.h"
#include "ui/generic_popup_behavior.h"
#include "ui/popup_factory.h"
#include "ui/super_win.h"
#include "ui/tutorial_manager.h"
#include "ui/victory_popup_behaviour.h"
#include "wheel/feature_button.h"
#include "wheel/lucky_spinning_wheel.h"
#include "wheel/spinning_wheel.h"

namespace pw::app {

// dump() without an indent puts the object on one line and escapes line breaks inside strings, so
// a reader can split the output at newlines. The ordered type keeps the keys in the order they
// were written.
void Emit(const nlohmann::ordered_json& line) {
    const std::string text = line.dump();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

nlohmann::ordered_json Rewards(const std::vector<CurrencyValue>& list) {
    // Started as an array, because a default JSON value is null: an empty reward list prints as []
    // and not as null.
    auto out = nlohmann::ordered_json::array();
    for (const auto& r : list) {
        out.push_back({{"currency", CurrencyName(r.currency)}, {"value", r.value}});
    }
    return out;
}

namespace {

// Like Tier, Coins and Dollars below, this answers 0 while its manager does not exist, so reports
// can be made at any stage of the startup.
std::int32_t Available() {
    auto* basic = BasicCardSaveManager::instance();
    return basic != nullptr ? basic->GetAvailable() : 0;
}

std::int32_t Tier() {
    auto* basic = BasicCardSaveManager::instance();
    return basic != nullptr ? basic->GetTier() : 0;
}

double Coins() {
    auto* inventory = InventoryManager::instance();
    return inventory != nullptr ? inventory->GetAmount(Currency::Coin) : 0;
}

double Dollars() {
    auto* inventory = InventoryManager::instance();
    return inventory != nullptr ? inventory->GetAmount(Currency::Dollar) : 0;
}

SpinningWheel* Wheel() {
    return SpinningWheel::instance();
}

// What the splash still waits for.
std::string DescribeStartup() {
    std::string out;
    // Appends a name with a comma before all but the first: with the network and the save missing,
    // the result is "waiting for network, save".
    const auto add = [&out](bool missing, const char* what) {
        if (missing) {
            out += out.empty() ? what : std::string(", ") + what;
        }
    };
    // A missing OnlineManager counts as three missing things: network, server time and backend
    // session.
    OnlineManager* online = OnlineManager::instance();
    auto* csv = CsvLoadingManager::instance();
    add(csv == nullptr || !csv->loadingFinished, "tables");
    add(online == nullptr || !online->HasInternet(), "network");
    add(online == nullptr || !online->IsCurrentTimeValid(), "server time");
    add(!SaveManager::exists(), "save");
    add(online == nullptr || !online->isInitialized(), "backend session");
    AdjoeManager* offerwall = AdjoeManager::instance();
    add(offerwall == nullptr || offerwall->initState() != InitState::Initialized, "offerwall");
    return out.empty() ? "waiting for nothing" : "waiting for " + out;
}

}  // namespace

// Listens to the game's events and prints them; registered after the game's own listeners, so
// it sees each play after the card container has processed it.
class PlayReporter : public Component {
  public:
    // Play runs until this count reaches its target, so spins made by auto-spin and by ads count
    // as well as tapped ones.
    int spins = 0;
    int superWins = 0;
    // The event name of a play line; Start replaces it with the one from the options.
    std::string playEvent = "spin";

    void OnCardPlayed(FeaturePlayedResult result) {
        ++spins;
        // Kept for TakeWheelAdSpin, which reads it as the win of an ad spin once the count above
        // has moved on.
        lastSpinRewards = result.rewardList;
        Emit({{"event", playEvent},
              {"n", spins},
              {"rewardIndex", result.rewardIndex},
              {"rewards", Rewards(result.rewardList)},
              {"available", Available()},
              {"tier", Tier()},
              {"coins", Coins()},
              {"time", TimerUtility::CurrentTime().ToIso8601Short()}});
    }
    void OnLevelup() {
        ++levelups;
        Emit({{"event", "levelup"}, {"tier", Tier()}, {"coins", Coins()}});
    }
    // Play compares this with the count at its last visit to the prizes, to see whether a new
    // level-up calls for another.
    int levelups = 0;
    void OnOutOfCards() {
        auto* basic = BasicCardSaveManager::instance();
        // The refresh time is stored as ticks; without a save manager the line shows the moment of
        // tick zero.
        const DateTime end(basic != nullptr ? basic->GetRefreshTimeInTicks() : 0);
        Emit({{"event", "cooldown"}, {"end", end.ToIso8601Short()}});
    }
    // Hears about each popup that opens and reports only super wins. The units can be told only
    // when a prize card was stored; otherwise they are null and the back is read from the popup's
    // icon, or is -1 without one.
    void OnPopupOpened(BasePopup* popup) {
        auto* victory = dynamic_cast<VictoryPopupBehaviour*>(popup);
        if (victory == nullptr || victory->victoryType != VictoryType::SuperWin) {
            return;
        }
        ++superWins;
        auto* prizes = PrizeCardSaveManager::instance();
        // Asked once per super win, because the question also moves the remembered count. With 3
        // prizes noted and one stored, 4 > 3 is true and back() is the new card; a second super
        // win that stores nothing compares 4 > 4 and is reported as not stored.
        const bool stored = prizes != nullptr && storedSinceLast(prizes);
        nlohmann::ordered_json line{{"event", "superwin"}};
        const SuperWin* icon = victory->gameObject().GetComponentInChildren<SuperWin>(true);
        const int back = icon != nullptr ? icon->iconIndex : -1;
        if (stored) {
            const auto& card = prizes->GetAllPrizes().back();
            line["units"] = card.units;
            line["back"] = card.back;
            line["stored"] = true;
        } else {
            line["units"] = nullptr;
            line["back"] = back;
            line["stored"] = false;
        }
        Emit(line);
    }

    // An ad offer is pressed; its line comes when the ad has ended.
    void OfferAccepted() { ++offersAccepted; }
    // Only what the feature is paid counts, not what the game does meanwhile.
    void OnRewardGranting(std::string) {
        // The balances just before the feature is paid; OnAdOfferEnded subtracts them from the
        // balances it finds.
        coinsAtOffer_ = Coins();
        dollarsAtOffer_ = Dollars();
    }
    // Prepares the ad's line but does not print it. AcceptAdOffer prints it later, since for an ad
    // that pays a spin the paid amount is known only when that spin has finished.
    void OnAdOfferEnded(AdOfferResult result) {
        ++offersEnded;
        const bool rewarded = result.outcome == AdOutcome::Rewarded;
        lastAdRewarded = rewarded;
        nlohmann::ordered_json paid = nlohmann::ordered_json::array();
        // Rounded off the sum's binary noise, so a 0.05 paid prints as 0.05.
        const auto change = [](double after, double before) {
            // In binary doubles 0.15 - 0.10 gives 0.04999999999999999; times a million, rounded
            // and divided again it is 0.05. A change below half a millionth becomes 0 and is left
            // out of the list.
            return std::round((after - before) * 1e6) / 1e6;
        };
        const double coins = rewarded ? change(Coins(), coinsAtOffer_) : 0;
        const double dollars = rewarded ? change(Dollars(), dollarsAtOffer_) : 0;
        if (coins != 0) {
            paid.push_back({{"currency", CurrencyName(Currency::Coin)}, {"value", coins}});
        }
        if (dollars != 0) {
            paid.push_back({{"currency", CurrencyName(Currency::Dollar)}, {"value", dollars}});
        }
        lastAdLine = {{"event", "ad"},
                      {"placement", result.placement},
                      {"outcome", AdOutcomeName(result.outcome)},
                      {"paid", paid}};
    }
    nlohmann::ordered_json lastAdLine;
    bool lastAdRewarded = false;
    std::vector<CurrencyValue> lastSpinRewards;
    // A pair of running counts: AcceptAdOffer notes this one after raising it and waits until
    // offersEnded has caught up.
    int offersAccepted = 0;
    int offersEnded = 0;

    // Keeps references to the ads manager and the popup factory, so Stop can unregister from the
    // same objects and pass over one that is gone.
    void Listen(PopupFactory& factory) {
        if (auto* ads = AdsManager::instance()) {
            ads->OfferEnded.Register(this, &PlayReporter::OnAdOfferEnded);
            ads->RewardGranting.Register(this, &PlayReporter::OnRewardGranting);
            ads_ = ads;
        }
        GlobalCallbacks::BasicCardPlayedDlg.Register(this, &PlayReporter::OnCardPlayed);
        GlobalCallbacks::LevelupDlg.Register(this, &PlayReporter::OnLevelup);
        GlobalCallbacks::OutOfCardsDlg.Register(this, &PlayReporter::OnOutOfCards);
        factory.PopupOpened.Register(this, &PlayReporter::OnPopupOpened);
        factory_ = &factory;
    }
    // Undoes Listen. This object belongs to the player and not to a scene, and the global
    // callbacks outlive it, so it has to be called before the reporter is destroyed.
    void Stop() {
        GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &PlayReporter::OnCardPlayed);
        GlobalCallbacks::LevelupDlg.Unregister(this, &PlayReporter::OnLevelup);
        GlobalCallbacks::OutOfCardsDlg.Unregister(this, &PlayReporter::OnOutOfCards);
        if (auto* f = factory_.get()) {
            f->PopupOpened.Unregister(this, &PlayReporter::OnPopupOpened);
        }
        if (auto* ads = ads_.get()) {
            ads->OfferEnded.Unregister(this, &PlayReporter::OnAdOfferEnded);
            ads->RewardGranting.Unregister(this, &PlayReporter::OnRewardGranting);
        }
    }

  private:
    // A prize stored by this super win makes the list one longer than at the last look.
    bool storedSinceLast(PrizeCardSaveManager* prizes) {
        const auto count = prizes->GetAllPrizes().size();
        const bool grew = count > lastPrizeCount_;
        // Noted also when the list has shrunk, so later growth is measured from the smaller size.
        lastPrizeCount_ = count;
        return grew;
    }
    std::size_t lastPrizeCount_ = 0;

  public:
    // The prize list as the session found it, so the first super win compares with it.
    void NotePrizes() {
        // Without this a save that already holds 3 cards would compare 3 > 0 at the first super
        // win and report an old card as the new prize.
        if (auto* prizes = PrizeCardSaveManager::instance()) {
            lastPrizeCount_ = prizes->GetAllPrizes().size();
        }
    }
    ComponentRef<PopupFactory> factory_;
    ComponentRef<AdsManager> ads_;
    double coinsAtOffer_ = 0, dollarsAtOffer_ = 0;
};

// Reports what the online game does that a player sees: the welcome bonus, the wallet and
// vault amounts, offerwall payouts and the no-internet cover. It lives across scene loads.
class OnlineReporter : public Component {
  public:
    int offerwallRewards = 0;
    // The sum of the vouchers paid in this session. VisitOfferwall waits on it, and
    // OfferwallVouchersPaid hands it out.
    std::int64_t offerwallVouchers = 0;

    // What it reports changes with the backend's answers, whose frames run anyway.
    void Awake() override { SetIdleUpdateInterval(0.5); }

    void OnOfferwallReward(std::int32_t vouchers) {
        ++offerwallRewards;
        offerwallVouchers += vouchers;
        Emit({{"event", "offerwallReward"}, {"vouchers", vouchers}});
    }

    // Compares the present state with what was last reported and prints the differences. The
    // reporter exists before the startup scene is loaded, so each manager is looked up afresh and
    // may still be missing.
    void Update() override {
        if (OnlineManager* online = OnlineManager::instance()) {
            Report("wallet", online->WalletAmount(), wallet_);
            Report("vault", online->VaultAmount(), vault_);
        }
        if (auto* bonus = WelcomeBonusManager::instance();
            bonus != nullptr && bonus->welcomeBonusAwarded() && !bonusSeen_) {
            bonusSeen_ = true;
            Emit({{"event", "welcomeBonus"}, {"delivered", true}});
        }
        if (!listener_) {
            // Looked up by name until it is found, as the startup scene has yet to build it when
            // the first updates run.
            if (HostObject* object = loop().Find("NoInternet")) {
                listener_ = object->GetComponent<NoInternetListener>();
            }
        }
        if (NoInternetListener* listener = listener_.get();
            listener != nullptr && listener->hasInternet() != hasInternet_) {
            // The remembered state starts as true, so a session that begins connected prints
            // nothing; the first line of this kind is a loss of the connection.
            hasInternet_ = listener->hasInternet();
            Emit({{"event", hasInternet_ ? "online" : "offline"},
                  {"time", TimerUtility::CurrentTime().ToIso8601Short()}});
        }
        if (AdjoeManager* offerwall = AdjoeManager::instance();
            offerwall != nullptr && registeredOn_ != offerwall) {
            // Registered once per manager. Registering again on each update would count a payout
            // several times.
            offerwall->OnAdjoePayoutClaimed.Register(this, &OnlineReporter::OnOfferwallReward);
            registeredOn_ = offerwall;
        }
    }

  protected:
    void OnDestroy() override {
        // The pointer is compared with the live instance before it is used, because the manager
        // may have been destroyed first and the raw pointer would then dangle.
        if (registeredOn_ != nullptr && registeredOn_ == AdjoeManager::instance()) {
            registeredOn_->OnAdjoePayoutClaimed.Unregister(this,
                                                           &OnlineReporter::OnOfferwallReward);
        }
    }

  private:
    // Prints an amount when it differs from the last one; a negative amount means unknown and is
    // remembered without a line. From -1 to 500 prints a change of 0, as there was nothing to
    // compare with, and from 500 to 450 prints -50.
    static void Report(const char* what, std::int32_t amount, std::int32_t& last) {
        if (amount != last && amount >= 0) {
            Emit({{"event", what}, {"amount", amount}, {"change", last < 0 ? 0 : amount - last}});
        }
        last = amount;
    }
    std::int32_t wallet_ = -1, vault_ = -1;
    bool bonusSeen_ = false;
    bool hasInternet_ = true;
    ComponentRef<NoInternetListener> listener_;
    AdjoeManager* registeredOn_ = nullptr;
};

HeadlessPlayer::HeadlessPlayer(PlayOptions options, BuildSettings settings)
    : options_(std::move(options)), settings_(std::move(settings)) {}

// The order matters: the reporter unregisters while the game's objects are still alive, then it
// goes, and the host with its frame loop goes after it.
HeadlessPlayer::~HeadlessPlayer() {
    if (reporter_) {
        reporter_->Stop();
    }
    reporter_.reset();
    host_.reset();
}

// Offline play creates no online reporter, so the answer there is 0.
std::int64_t HeadlessPlayer::OfferwallVouchersPaid() const {
    return onlineReporter_ != nullptr ? onlineReporter_->offerwallVouchers : 0;
}

int HeadlessPlayer::spinsPlayed() const {
    return reporter_ ? reporter_->spins : 0;
}

// Returns false with the reason in *why as soon as a stage fails. Whatever the scenes read while
// they are built (settings, online flag, tutorial switch, ad script) is put in place before the
// first scene is loaded.
bool HeadlessPlayer::Start(std::string* why) {
    namespace fs = std::filesystem;
    // Made absolute first, because the parent folder is taken from it below and a bare "Data"
    // would have an empty parent.
    const fs::path data = fs::absolute(options_.dataDir).lexically_normal();
    if (const std::string problem = TablesFolderProblem(data); !problem.empty()) {
        *why = "--data: " + problem;
        return false;
    }
    HeadlessOptions ho;
    ho.resourceRoot = data.parent_path().string();
    // The tables are read from the folder given, whatever its name.
    ho.resourceFolders["Data"] = data.string();
    ho.dataPath = fs::absolute(options_.saveDir).string();
    ho.cachePath = (fs::absolute(options_.saveDir) / "cache").string();
    ho.seed = options_.seed;
    ho.appVersion = settings_.appVersion;
    ho.packageName = settings_.packageName;
    if (!options_.start.empty()) {
        // Dereferenced without a check, so a start text must have been found to parse before the
        // options get here.
        ho.startUtc = *DateTime::ParseIso8601(options_.start);
    } else {
        ho.startUtc = TimerUtility::DeviceUtcNow();
    }
    BuildSettings::SetCurrent(settings_);
    SaveManager::isOnline = !options_.offline;
    // The onboarding walk starts right after the splash, where the tutorial's overlay would
    // cover its buttons: that run plays without the tutorial.
    SetMainMenuTutorialEnabled(options_.tutorial && !options_.onboarding);
    host_ = std::make_unique<HeadlessHost>(ho);
    if (!options_.ads.empty()) {
        SdkScenario::Ads ads;
        // "nofill" leaves the ads without fill and "skip" closes them early; any other non-empty
        // text gives ads that are filled and watched to the end. With an empty text the host's own
        // scenario stays.
        ads.fill = options_.ads != "nofill";
        ads.viewer = options_.ads == "skip" ? SdkScenario::Ads::Viewer::CloseEarly
                                            : SdkScenario::Ads::Viewer::Watch;
        host_->scriptedAdMediation().SetScenario(ads);
    }
    FrameLoop& loop = host_->loop();
    RegisterGameScenes(loop);
    if (SaveManager::isOnline) {
        if (!StartOnline(why)) {
            return false;
        }
    } else {
        loop.LoadScene(static_cast<int>(SceneIndex::Preloader));
        if (!host_->RunUntil(&ServicesReady, 120)) {
            *why = "the game did not become ready";
            // The logged errors are added to the reason, since a service that failed to load would
            // otherwise show only as a timeout.
            for (const auto& e : Log::Entries()) {
                if (e.level == LogLevel::Error) {
                    *why += "\n  " + e.text;
                }
            }
            return false;
        }
        RuntimeSceneManager::instance()->Push(SceneIndex::MainMenu);
    }
    const bool menu = host_->RunUntil(&MainMenuShown, 60);
    if (!menu) {
        *why = "the main menu did not come up";
        return false;
    }
    host_->RunFor(1);
    if (options_.claim) {
        // A name that Named does not know gives no script, and the offerwall's present
        // verification stays as it is.
        if (auto script = FaceVerificationScript::Named(options_.verification)) {
            host_->scriptedOfferwall().SetFaceVerification(*script);
        }
        host_->SetWebViewScript({options_.paypal, 1});
    }
    // Created after the main menu has come up, when the popup factory that Listen needs exists.
    // The prizes are noted before listening starts, so no super win can come in between.
    reporter_ = std::make_unique<PlayReporter>();
    reporter_->playEvent = options_.playEvent;
    reporter_->NotePrizes();
    reporter_->Listen(*PopupFactory::instance());
    StartShellReports();
    tutorial_ = std::make_unique<TutorialFollower>(*host_);
    tutorial_->Report();
    // The two online walks exclude each other: with onboarding asked for, the offerwall visit
    // below is not reached even if minutes are set.
    if (SaveManager::isOnline && options_.onboarding) {
        return WalkOnboarding(why);
    }
    if (SaveManager::isOnline && options_.offerwallMinutes > 0) {
        return VisitOfferwall(why);
    }
    return true;
}

// The splash holds the startup scene until every service is ready, then opens the main menu.
bool HeadlessPlayer::StartOnline(std::string* why) {
    FrameLoop& loop = host_->loop();
    ScriptedOfferwall& offerwall = host_->scriptedOfferwall();
    // The present scenario is copied, changed and set again as a whole, so the fields not touched
    // here keep their values. This has to precede the scene load that starts the online services.
    OfferwallScenario scenario = offerwall.scenario();
    scenario.playMinutes = options_.offerwallMinutes;
    if (options_.onboarding) {
        PrepareOnboarding(scenario);
    }
    offerwall.SetScenario(scenario);
    if (!options_.adminToken.empty()) {
        offerwall.SetBooker(OperatorApiBooker(settings_.backendHost, options_.adminToken));
    }
    // Made before the startup scene and kept across loads, so one reporter sees both the splash
    // and the main menu and its voucher sum is not lost between them.
    HostObject& reporterObject = loop.CreateObject("OnlineReporter");
    reporterObject.KeepAcrossSceneLoads();
    onlineReporter_ = &reporterObject.AddComponent<OnlineReporter>();

    const double start = host_->now();
    loop.LoadScene(static_cast<int>(SceneIndex::Preloader));
    const auto inMenu = [] {
        // The scene manager is itself built by the startup scene, so it may be missing when this
        // is first asked.
        auto* scenes = RuntimeSceneManager::instance();
        return scenes != nullptr && scenes->GetCurrent() == SceneIndex::MainMenu;
    };
    if (!host_->RunUntil(inMenu, options_.splashTimeoutSeconds)) {
        OnlineManager* online = OnlineManager::instance();
        // A ban is told apart from a slow start, because waiting longer would not help; in the
        // other case the reason lists what was still lacking.
        if (online != nullptr && online->IsUserBanned()) {
            *why = "the backend has banned this player; the game stays on its splash screen";
        } else {
            *why = "the splash screen did not finish within " +
                   std::to_string(static_cast<int>(options_.splashTimeoutSeconds)) +
                   " virtual seconds (" + DescribeStartup() + ")";
        }
        return false;
    }
    // The seconds are virtual time, counted from just before the startup scene was loaded.
    Emit({{"event", "splash"},
          {"seconds", host_->now() - start},
          {"time", TimerUtility::CurrentTime().ToIso8601Short()}});
    return true;
}

// Opens the offerwall, spends the minutes in partner apps and waits until the game has
// collected what the provider booked.
bool HeadlessPlayer::VisitOfferwall(std::string* why) {
    AdjoeManager* manager = AdjoeManager::instance();
    if (manager == nullptr || !manager->RequestOfferwall()) {
        *why = "the offerwall cannot be shown";
        return false;
    }
    Emit({{"event", "offerwall"}, {"minutes", options_.offerwallMinutes}});
    ScriptedOfferwall& offerwall = host_->scriptedOfferwall();
    const double playSeconds = options_.offerwallMinutes * 60.0;
    // Coming back means both that the offerwall is closed and that no booking is still on its way.
    // The limit is the play time plus two minutes: 30 minutes give 1800 + 120 = 1920 virtual
    // seconds.
    if (!host_->RunUntil([&] { return !offerwall.showing() && offerwall.bookingsInFlight() == 0; },
                         playSeconds + 120)) {
        *why = "the player did not come back from the offerwall";
        return false;
    }
    // Too little play to earn anything is a valid result and not a failure; there is no payout to
    // wait for.
    if (offerwall.booked() <= 0) {
        Emit({{"event", "offerwallBooked"}, {"vouchers", 0}});
        return true;
    }
    Emit({{"event", "offerwallBooked"}, {"vouchers", offerwall.booked()}});
    // The pending-reward pass looks again after a growing pause (2 min, 4 min, ...).
    const std::int64_t expected = offerwall.booked();
    // Booked is what the provider owes, and the reporter's sum is what the game has collected. The
    // wait is long because of the growing pauses between looks, and the host passes the time
    // virtually.
    if (!host_->RunUntil([&] { return onlineReporter_->offerwallVouchers >= expected; },
                         4 * 3600.0)) {
        *why = "the offerwall reward was not paid within four hours";
        return false;
    }
    host_->RunFor(1);
    return true;
}

void HeadlessPlayer::StartShellReports() {
    // With zero here the pause times count from the start of the host's clock, so the splash is
    // included in them.
    startedAt_ = 0;
    // PauseDue looks only at the next entry, so in an unsorted list a late pause would hold back
    // an earlier one behind it.
    std::sort(options_.pauseAt.begin(), options_.pauseAt.end());
    auto& reporter =
        host_->loop().CreateObject("PlayerHeaderReport").AddComponent<HeaderReporter>();
    reporter.Report();
}

// The index is tested first, so once the list is used up the answer is false and nothing past its
// end is read.
bool HeadlessPlayer::PauseDue() const {
    return pausesDone_ < options_.pauseAt.size() &&
           host_->now() - startedAt_ >= options_.pauseAt[pausesDone_];
}

void HeadlessPlayer::PauseIfDue() {
    // One long wait can pass several due times. With pauses at 100 and 150 and the clock at 200,
    // both are taken here one after the other; the count goes up first, so an entry is used once.
    while (PauseDue()) {
        ++pausesDone_;
        PauseAndReport(*host_, options_.pauseFor);
        if (tutorial_) {
            tutorial_->Resume();
        }
    }
}

// Presses the confirming button of an open popup, as a person can: ok on victories and
// level-ups, the close button elsewhere, and only a button that is unlocked and not covered
// (a newer popup's backdrop covers the older ones).
bool HeadlessPlayer::ConfirmOpenPopup() {
    // Does at most one thing and returns true, so the caller looks at the game afresh before the
    // next. False means that nothing can be pressed now, and the caller has to let time pass.
    auto* factory = PopupFactory::instance();
    if (factory == nullptr) {
        return false;
    }
    const auto open = factory->activePopups();
    // Newest first, since a newer popup covers the older ones. The list is a copy, because a click
    // may close popups and change the factory's own.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        BasePopup* popup = *it;
        if (popup->hiding() || !popup->gameObject().activeInHierarchy()) {
            continue;
        }
        if (dynamic_cast<RatePopup*>(popup) != nullptr) {
            return AnswerRating(*popup);
        }
        Button* button = nullptr;
        auto* twice = dynamic_cast<VictoryPopupDoubleBehaviour*>(popup);
        // While auto-spin runs the player leaves its wins alone: they confirm themselves, and
        // a video taken then would let auto-spin play on unseen behind the waiting popup.
        if (!options_.ads.empty() && twice != nullptr && !SpinningWheel::IsAutoSpin()) {
            Button* offer = twice->doubleAction.get();
            if (offer == nullptr || !offer->interactable || !host_->CanPress(offer->gameObject())) {
                // Giving up for now, and not falling through to the ok button, which would close
                // the win without its ad offer.
                return false;  // still appearing
            }
            AcceptAdOffer(offer->gameObject());
            return true;
        }
        if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(popup)) {
            button = v->okAction.get();
        } else if (auto* l = dynamic_cast<LevelupPopupBehaviour*>(popup)) {
            button = l->okAction.get();
        }
        if (button == nullptr) {
            // Reached by popups that are neither a victory nor a level-up, and by those two when
            // they have no ok button.
            button = popup->closeButton.get();
        }
        // A popup whose button cannot be pressed yet does not end the search; the loop goes on to
        // the one beneath it.
        if (button != nullptr && button->interactable && host_->CanPress(button->gameObject())) {
            host_->Click(button->gameObject());
            host_->RunFrames(1);
            return true;
        }
    }
    return false;
}

// Five stars and "Rate" for yes, "Don't ask" for no, "Later" otherwise; one `rate` line with
// what the game kept of the answer.
bool HeadlessPlayer::AnswerRating(BasePopup& popup) {
    HostObject& root = popup.gameObject();
    HostObject* star = root.Find("Star5");
    const char* buttonName = options_.rate == "yes"  ? "RateButton"
                             : options_.rate == "no" ? "DontAskButton"
                                                     : "LaterButton";
    HostObject* answer = root.Find(buttonName);
    // The star is checked together with the answer before anything is clicked, so a popup still
    // appearing is left as it is and tried again on a later round.
    if (answer == nullptr || !host_->CanPress(*answer) ||
        (options_.rate == "yes" && (star == nullptr || !host_->CanPress(*star)))) {
        return false;
    }
    if (options_.rate == "yes") {
        host_->Click(*star);
        host_->RunFrames(1);
    }
    // Closing may destroy the popup, so it is watched through a reference that can be tested for
    // that; the wait ends when it is gone or inactive, or after 30 seconds.
    const ComponentRef<BasePopup> shown(&popup);
    host_->Click(*answer);
    host_->RunUntil([&shown] { return !shown || !shown->gameObject().activeSelf(); }, 30);
    host_->RunFrames(1);
    // Read after the popup has gone, so the line shows what was saved and not merely which button
    // was pressed.
    RateSave* save = RateManager::Save();
    Emit({{"event", "rate"},
          {"answer", options_.rate.empty() ? "later" : options_.rate},
          {"rated", save != nullptr && save->userHasRated},
          {"dontAsk", save != nullptr && save->userDontAsk},
          {"reviewsAsked", host_->storeReview().launches()}});
    return true;
}

// Takes one ad offer from the press to its printed line and returns whether the ad was rewarded.
// For ads that pay a spin, spun is polled until it returns the win; callers whose ad pays directly
// leave it out.
bool HeadlessPlayer::AcceptAdOffer(HostObject& button, const AdSpinPaid& spun) {
    // A person takes in what the last video paid before the next one, which gives the ad SDK
    // the moment it takes to load another.
    if (const double since = host_->now() - lastAdEndedAt_; since < kSecondsBetweenAds) {
        // Waits only for what is left of the pause: 4 seconds after the last ad, it runs
        // kSecondsBetweenAds minus 4.
        host_->RunFor(kSecondsBetweenAds - since);
        if (!host_->CanPress(button)) {
            return false;  // the offer went meanwhile
        }
    }
    reporter_->OfferAccepted();
    // The number is taken before the click, so an ad that ends while the click is handled still
    // satisfies the wait.
    const int expected = reporter_->offersAccepted;
    host_->Click(button);
    if (!host_->RunUntil([&] { return reporter_->offersEnded >= expected; }, 3600)) {
        return false;
    }
    host_->RunFrames(1);
    lastAdEndedAt_ = host_->now();
    // Copied, because the frames run for the spin below may bring callbacks before the line is
    // printed.
    nlohmann::ordered_json line = reporter_->lastAdLine;
    const bool rewarded = reporter_->lastAdRewarded;
    if (rewarded && spun) {
        // What an ad spin pays is the spin's win, known when the spin has finished.
        std::optional<std::vector<CurrencyValue>> won;
        // If the spin has not finished within 120 virtual seconds, won stays empty and the line
        // shows an empty paid list.
        host_->RunUntil([&] { return (won = spun()).has_value(); }, 120);
        line["paid"] = Rewards(won.value_or(std::vector<CurrencyValue>{}));
    }
    Emit(line);
    return rewarded;
}

// What the player sees, for a report when play cannot go on.
std::string HeadlessPlayer::Describe() const {
    // Adds a fragment for each thing that stands in the way, so with an unlocked, visible button
    // nothing is said about it. Without a wheel it stops early, as the rest is read from the
    // wheel.
    SpinningWheel* wheel = Wheel();
    std::string out = "cards " + std::to_string(Available());
    if (wheel == nullptr) {
        return out + ", no wheel";
    }
    out += wheel->gameObject().activeInHierarchy() ? ", wheel shown" : ", wheel hidden";
    out += wheel->spinInProgress() ? ", spinning" : "";
    out += wheel->hasDrawnReward() ? "" : ", no reward drawn";
    if (Button* button = wheel->spinButton.get()) {
        out += button->interactable ? "" : ", spin button locked";
        out += button->gameObject().activeInHierarchy() ? "" : ", spin button hidden";
    } else {
        out += ", no spin button";
    }
    if (auto* factory = PopupFactory::instance()) {
        out += ", " + std::to_string(factory->activePopups().size()) + " popups open";
    }
    for (const auto& e : Log::Entries()) {
        if (e.level == LogLevel::Error) {
            out += "; " + e.text;
        }
    }
    return out;
}

bool HeadlessPlayer::TutorialPlaying() const {
    auto* manager = TutorialManager::instance();
    return manager != nullptr && manager->IsPlaying();
}

// True means the tutorial held the game and was given its turn, so the caller starts a new round.
// False means play may go on, unless *stuck is set because one step has held for more than 600
// seconds.
bool HeadlessPlayer::FollowTutorial(bool mayPlay, bool* stuck) {
    *stuck = false;
    if (!tutorial_) {
        return false;
    }
    tutorial_->Report();
    if (!tutorial_->Holds()) {
        return false;
    }
    // A step waits at most for a spin, a popup or a tap; minutes mean it cannot go on.
    if (tutorial_->heldFor() > 600) {
        *stuck = true;
        return false;
    }
    // Whether the current step points at the spin button, which is so when one of its focus points
    // is a direct child of that button. Such a step can be done only by playing a spin.
    const bool tapsSpin = [&] {
        auto* manager = TutorialManager::instance();
        TutorialItem* item = manager != nullptr ? manager->currentItem() : nullptr;
        SpinningWheel* wheel = Wheel();
        if (item == nullptr || wheel == nullptr || !wheel->spinButton) {
            return false;
        }
        for (const auto& point : item->focus()) {
            if (point && point->gameObject().parent() == &wheel->spinButton->gameObject()) {
                return true;
            }
        }
        return false;
    }();
    // Act is not even called for a spin step when play is not allowed: || stops at its left side.
    // In that case, and when Act finds nothing to do, a tenth of a second passes so the caller's
    // loop does not stand still.
    if ((tapsSpin && !mayPlay) || !tutorial_->Act()) {
        host_->RunFor(0.1);
    }
    tutorial_->Report();
    return true;
}

bool HeadlessPlayer::WheelCanSpin() const {
    SpinningWheel* wheel = Wheel();
    // Only what a player sees: a shown, idle wheel, cards left and a button to press that no
    // popup covers. (A wheel shown again draws its next reward when it is pressed.)
    return wheel != nullptr && wheel->gameObject().activeInHierarchy() &&
           !wheel->spinInProgress() && Available() > 0 && wheel->spinButton &&
           wheel->spinButton->interactable && host_->CanPress(wheel->spinButton->gameObject());
}

// Whether the spin now turning is the last one wanted and auto-spin would start another. With 10
// spins asked for, 9 played gives 9 + 1 >= 10 and true, while 8 played gives false.
bool HeadlessPlayer::LastSpinTurningOnAuto(int played) const {
    SpinningWheel* wheel = Wheel();
    return options_.autoSpin && SpinningWheel::IsAutoSpin() && played + 1 >= options_.spins &&
           SpinningWheel::isWheelSpinning && wheel != nullptr && wheel->spinButton &&
           host_->CanPress(wheel->spinButton->gameObject());
}

// Expects a wheel with a spin button; Play calls it only after WheelCanSpin or
// LastSpinTurningOnAuto has found both.
void HeadlessPlayer::TapSpin() {
    HostObject& button = Wheel()->spinButton->gameObject();
    host_->Click(button);
    host_->RunFrames(1);
}

void HeadlessPlayer::HoldSpin() {
    SpinningWheel* wheel = Wheel();
    HostObject& button = wheel->spinButton->gameObject();
    host_->PointerDown(button);
    // A tenth of a second longer than the wheel's own threshold, so the hold counts as one for
    // auto-spin and not as a tap.
    host_->RunFor(wheel->minPressForAutoSpin + 0.1);
    host_->PointerUp(button);
    host_->RunFrames(1);
}

// Out of cards: the cooldown runs out on virtual time and the wheel comes back.
bool HeadlessPlayer::WaitForCards() {
    // A fixed end point. The wait below may stop early for a pause, and what is left is worked out
    // from this, so pauses do not extend the week.
    const double until = host_->now() + 7 * 86400.0;
    const auto back = [] {
        return Available() > 0 && Wheel() != nullptr && Wheel()->gameObject().activeInHierarchy();
    };
    while (!back()) {
        if (host_->now() > until) {
            return false;
        }
        host_->RunUntil([&] { return back() || PauseDue(); }, until - host_->now());
        PauseIfDue();
    }
    if (tutorial_) {
        tutorial_->Resume();
    }
    return true;
}

// Each round does the first thing that applies and starts again, because any action can change
// what is on the screen. The order is the priority: tutorial, popups, stopping auto-spin,
// cooldown, prize visit, claims, an ad spin, and last an ordinary spin.
bool HeadlessPlayer::Play(std::string* why) {
    const int target = options_.spins;
    int idle = 0;
    bool claimDue = false;
    int visitedAfter = 0;
    while (reporter_->spins < target && !host_->quit()) {
        PauseIfDue();
        // The count at the start of the round; whether a spin has been played is judged by the
        // reporter going past it.
        const int before = reporter_->spins;
        bool stuck = false;
        if (FollowTutorial(true, &stuck)) {
            idle = 0;
            continue;
        }
        if (stuck) {
            *why = "the tutorial stopped moving (" + Describe() + ")";
            return false;
        }
        if (ConfirmOpenPopup()) {
            idle = 0;
            continue;
        }
        if (LastSpinTurningOnAuto(before)) {
            // A press while the last spin asked for turns ends auto-spin, and with the wheel
            // turning its release starts no spin of its own.
            TapSpin();
            idle = 0;
            continue;
        }
        // A spin under way is left to finish even when it used the last card.
        if (Available() <= 0 && (Wheel() == nullptr || !Wheel()->spinInProgress())) {
            auto* factory = PopupFactory::instance();
            // With a popup still open the round falls through to the short wait below, so the last
            // win can be confirmed before the cooldown is waited out or play ends.
            if (factory == nullptr || factory->activePopups().empty()) {
                if (options_.leaveOnCooldown) {
                    // Leaves the loop but not the method, so the settling, the last claims, the
                    // bonus meter and the slots still follow.
                    break;
                }
                if (!WaitForCards()) {
                    *why = "the cards did not come back within a week";
                    return false;
                }
                continue;
            }
        }
        // After a level-up a player who answers the rating prompt looks at the prizes and comes
        // back, which is when the card screen asks.
        if (visitedAfter < reporter_->levelups && !options_.rate.empty() && WheelCanSpin() &&
            !SpinningWheel::IsAutoSpin()) {
            // Set to the present count and not raised by one: two level-ups before the wheel is
            // calm lead to a single visit.
            visitedAfter = reporter_->levelups;
            VisitPrizesAndComeBack();
            continue;
        }
        // Claims wait for a calm wheel: no spin, no auto-spin, no popup over it.
        if (claimDue && WheelCanSpin() && !SpinningWheel::IsAutoSpin()) {
            // Cleared first, so one spin leads to one claiming visit even if nothing could be
            // claimed.
            claimDue = false;
            ClaimPrizes();
            continue;
        }
        if (WheelCanSpin() && !options_.ads.empty() && !options_.autoSpin &&
            wheelAdOfferedAt_ != before && WheelAdSpinOffered()) {
            // One offer per spin: when it pays no spin, the next round taps the spin button.
            wheelAdOfferedAt_ = before;
            // The count stored above keeps the offer to one per spin: at 4 spins it is taken once,
            // a refused ad leaves the count at 4, and the next round goes to the plain tap. At 5
            // spins the offer is open again.
            if (TakeWheelAdSpin(before)) {
                claimDue = options_.claim;
            }
            idle = 0;
            continue;
        }
        // While auto-spin is on the wheel starts its own spins, so a press here would interfere;
        // the round ends in the short wait instead.
        if (WheelCanSpin() && (!options_.autoSpin || !SpinningWheel::IsAutoSpin())) {
            // Auto-spin is held on only while more than one spin is still to be played.
            if (options_.autoSpin && before + 1 < target && !TutorialPlaying()) {
                HoldSpin();
            } else {
                TapSpin();
            }
            // Ends early also when the last wanted spin is turning with auto-spin on, because the
            // tap that stops it has to come before that spin is over.
            host_->RunUntil(
                [&] { return reporter_->spins > before || LastSpinTurningOnAuto(before); }, 60);
            idle = 0;
            claimDue = options_.claim;
            continue;
        }
        // Something is under way (a spin, a popup animating, auto-spin running its cycle).
        host_->RunFor(0.25);
        // Counts rounds in a row that did nothing; spins, popup presses and tutorial steps set it
        // back to 0. At a quarter of a second each, 100000 rounds are 25000 virtual seconds, close
        // to seven hours.
        if (++idle > 100000) {
            *why = "the game stopped moving (" + Describe() + ")";
            return false;
        }
    }
    // Let the last play settle (its popup, a level-up) as a player would; auto-spin is off.
    for (int i = 0; i < 40; ++i) {
        // Here the tutorial may not play, so settling cannot add a spin beyond the target. With
        // nothing to press, the 40 rounds take 20 seconds.
        bool stuck = false;
        if (!FollowTutorial(false, &stuck) && !ConfirmOpenPopup()) {
            host_->RunFor(0.5);
        }
    }
    if (claimDue) {
        ClaimPrizes();  // what the last spin brought is claimed too
    }
    if (tutorial_) {
        tutorial_->Report();
    }
    if (!options_.ads.empty() && !WatchBonusMeter(why)) {
        return false;
    }
    return PlaySlots(why);
}

// Opens the prize strip with its bar button, then the wheel's screen again.
void HeadlessPlayer::VisitPrizesAndComeBack() {
    HostObject* canvas = host_->loop().Find("Canvas");
    if (canvas == nullptr) {
        return;
    }
    for (const ScreenEnum screen : {ScreenEnum::Payouts, ScreenEnum::Cards}) {
        for (FeatureButton* button : canvas->GetComponentsInChildren<FeatureButton>()) {
            // An entry that cannot be pressed within 30 seconds is passed over, and the way back
            // to the wheel's screen is still tried afterwards.
            if (button->index == screen &&
                ConfirmPopupsUntil([&] { return host_->CanPress(button->gameObject()); }, 30)) {
                host_->Click(button->gameObject());
                host_->RunFor(1);
            }
        }
    }
}

bool HeadlessPlayer::WheelAdSpinOffered() const {
    // Needs a wheel; Play asks this only after WheelCanSpin in the same condition.
    Button* ad = Wheel()->secondSpinButton.get();
    return ad != nullptr && ad->interactable && host_->CanPress(ad->gameObject());
}

bool HeadlessPlayer::TakeWheelAdSpin(int before) {
    // The win is not known until the reporter counts a spin beyond before; until then the lambda
    // returns nothing and AcceptAdOffer keeps polling.
    return AcceptAdOffer(Wheel()->secondSpinButton->gameObject(),
                         [this, before]() -> std::optional<std::vector<CurrencyValue>> {
                             if (reporter_->spins > before) {
                                 return reporter_->lastSpinRewards;
                             }
                             return std::nullopt;
                         });
}

// Returns the first entry found for the screen, or null. It says nothing about whether the entry
// can be pressed, which the callers test themselves.
HostObject* HeadlessPlayer::FeatureEntry(ScreenEnum screen) const {
    HostObject* canvas = host_->loop().Find("Canvas");
    if (canvas == nullptr) {
        return nullptr;
    }
    for (FeatureButton* button : canvas->GetComponentsInChildren<FeatureButton>(true)) {
        if (button->index == screen) {
            return &button->gameObject();
        }
    }
    return nullptr;
}

// Opens the payouts window and watches the bonus meter's videos, one offer per step of the
// meter (it stops offering when full), then goes back to the wheel.
bool HeadlessPlayer::WatchBonusMeter(std::string* why) {
    HostObject* payouts = FeatureEntry(ScreenEnum::Payouts);
    HostObject* wheel = FeatureEntry(ScreenEnum::Cards);
    if (payouts == nullptr || wheel == nullptr ||
        !ConfirmPopupsUntil([&] { return host_->CanPress(*payouts); }, 60)) {
        *why = "the payouts button cannot be pressed";
        return false;
    }
    host_->Click(*payouts);
    host_->RunFrames(1);
    // Found without a null check, because FeatureEntry above returns an entry only when this
    // canvas exists.
    HostObject* canvas = host_->loop().Find("Canvas");
    PrizeProgress* meter = canvas->GetComponentInChildren<PrizeProgress>(true);
    if (meter == nullptr || !meter->watchButton ||
        !host_->RunUntil([&] { return host_->CanPress(meter->watchButton->gameObject()); }, 30)) {
        *why = "the bonus meter's watch button cannot be pressed";
        return false;
    }
    // Bounded twice: by the button, which goes dead when the meter is full, and by the number of
    // steps. An ad that paid nothing uses up one of the tries too, so the meter can end below full
    // without looping on.
    for (int offer = 0; offer < PrizeProgress::kSteps && meter->watchButton->interactable;
         ++offer) {
        HostObject& watch = meter->watchButton->gameObject();
        if (!ConfirmPopupsUntil([&] { return host_->CanPress(watch); }, 30)) {
            break;
        }
        AcceptAdOffer(watch);
    }
    Emit({{"event", "bonusMeter"},
          {"step", meter->currentIndex},
          {"steps", PrizeProgress::kSteps},
          {"full", !meter->watchButton->interactable}});
    if (!ConfirmPopupsUntil([&] { return host_->CanPress(*wheel); }, 60)) {
        *why = "the wheel button cannot be pressed";
        return false;
    }
    host_->Click(*wheel);
    host_->RunFor(1);
    return true;
}

// Clears popups out of the way until ready is true. The state is tested first, so nothing is
// pressed when it holds already; the limit is tested between actions, so an ad watched on the way
// can run past it.
bool HeadlessPlayer::ConfirmPopupsUntil(const std::function<bool()>& ready, double timeout) {
    const double until = host_->now() + timeout;
    while (!ready()) {
        if (host_->now() > until || host_->quit()) {
            return false;
        }
        if (!ConfirmOpenPopup()) {
            // Nothing to press: up to a quarter of a second passes, but it ends as soon as ready
            // holds.
            host_->RunUntil(ready, 0.25);
        }
    }
    return true;
}

// Opens the slots window and spins, with slots spins while there are any, then with coins.
bool HeadlessPlayer::PlaySlots(std::string* why) {
    // No slots spins asked for counts as success, so Play can end with this call in each case.
    if (options_.slots <= 0) {
        return true;
    }
    HostObject* canvas = host_->loop().Find("Canvas");
    if (canvas == nullptr) {
        *why = "the main menu has no canvas";
        return false;
    }
    HostObject* entry = FeatureEntry(ScreenEnum::LuckySlots);
    if (entry == nullptr || !ConfirmPopupsUntil([&] { return host_->CanPress(*entry); }, 60)) {
        *why = "the slots button cannot be pressed";
        return false;
    }
    host_->Click(*entry);
    host_->RunFrames(1);
    LuckySlotsMachine* machine = canvas->GetComponentInChildren<LuckySlotsMachine>(true);
    if (machine == nullptr || !host_->RunUntil([machine] { return machine->buttonsOn(); }, 30)) {
        *why = "the slots machine did not come up";
        return false;
    }
    InventoryManager* inventory = InventoryManager::instance();
    const std::int32_t price = CsvLoadingManager::instance()->config.luckySlots.coinPrice;
    HostObject* adButton = machine->gameObject().Find("AdSpinButton");
    // -1 differs from any count of played spins, so the first spin gets its ad offer too.
    int adOfferedAt = -1;
    while (slotsPlayed_ < options_.slots && !host_->quit()) {
        if (!options_.ads.empty() && adButton != nullptr && adOfferedAt != slotsPlayed_) {
            // One offer per spin; when it pays none, the spin is paid with spins or coins.
            adOfferedAt = slotsPlayed_;
            const auto idle = [&] {
                return machine->buttonsOn() && !machine->spinning() && host_->CanPress(*adButton);
            };
            if (ConfirmPopupsUntil(idle, 60)) {
                TakeSlotsAdSpin(*machine, *adButton);
            }
            // Back to the loop condition whether or not the ad paid a spin, since one that did has
            // raised the count and may have reached the target.
            continue;
        }
        const bool withSpins = inventory->GetCount(Currency::LuckySlots) > 0;
        // Coins equal to the price are enough: at a price of 100, 100 coins play and 99 stop.
        // Running out is an ordinary end with a line of its own, and the method still returns
        // true.
        if (!withSpins && inventory->GetCount(Currency::Coin) < price) {
            Emit({{"event", "slotsStopped"},
                  {"reason", "no slots spins or coins left"},
                  {"played", slotsPlayed_}});
            break;
        }
        Button* button = withSpins ? machine->spinButton.get() : machine->secondSpinButton.get();
        // The last win's popup covers the machine until it is confirmed.
        const auto ready = [&] {
            return machine->buttonsOn() && !machine->spinning() && button->interactable &&
                   host_->CanPress(button->gameObject());
        };
        if (!ConfirmPopupsUntil(ready, 60)) {
            *why = "the slots machine stopped moving";
            return false;
        }
        host_->Click(button->gameObject());
        // Two waits, because right after the click the machine may not be spinning yet, and a
        // single wait for "not spinning" would then end before the spin had begun.
        if (!host_->RunUntil([machine] { return machine->spinning(); }, 5) ||
            !host_->RunUntil([machine] { return !machine->spinning(); }, 60)) {
            *why = "a slots spin did not finish";
            return false;
        }
        ++slotsPlayed_;
        EmitSlotsSpin(*machine, withSpins ? "spins" : "coins");
    }
    for (int i = 0; i < 10; ++i) {
        if (!ConfirmOpenPopup()) {
            host_->RunFor(0.5);
        }
    }
    return true;
}

// Returns whether the ad led to a spin. The lambda is called again and again while AcceptAdOffer
// waits, so the three flags carry its state from one call to the next.
bool HeadlessPlayer::TakeSlotsAdSpin(LuckySlotsMachine& machine, HostObject& button) {
    bool looked = false, started = false, counted = false;
    AcceptAdOffer(button, [&]() -> std::optional<std::vector<CurrencyValue>> {
        // The paid spin starts as the reward comes: a machine idle by then spun nothing.
        if (!looked) {
            looked = true;
            // Judged at the first call only; later the machine is idle again anyway, and a
            // finished spin would look like one that never began.
            started = machine.spinning();
        }
        if (!started) {
            // An empty list, unlike no value, ends the wait at once, and the ad's line shows that
            // nothing was paid.
            return std::vector<CurrencyValue>{};
        }
        if (machine.spinning()) {
            return std::nullopt;
        }
        if (!counted) {
            // Its line comes before the offer's, as a wheel spin's does.
            counted = true;
            // Raised once under the flag, so a further call after the spin has ended cannot count
            // it twice.
            ++slotsPlayed_;
            EmitSlotsSpin(machine, "ad");
        }
        return machine.playResult.rewardList;
    });
    return counted;
}

// Called when the spin has ended and slotsPlayed_ has been raised, so n starts at 1 and the
// balances are those after the spin.
void HeadlessPlayer::EmitSlotsSpin(const LuckySlotsMachine& machine, const char* paidWith) {
    InventoryManager* inventory = InventoryManager::instance();
    const FeaturePlayedResult& result = machine.playResult;
    const auto* slotsSave = LuckySlotsSaveManager::instance();
    Emit({{"event", "slots"},
          {"n", slotsPlayed_},
          {"paidWith", paidWith},
          {"rewardIndex", result.rewardIndex},
          {"targets", machine.lastTargets()},
          {"rewards", Rewards(result.rewardList)},
          {"minigame", inventory->GetCount(Currency::SlotsMinigameItem)},
          {"collected", machine.lastCollected()},
          {"jackpot", slotsSave != nullptr ? slotsSave->GetJackpot() : 0},
          {"spinsLeft", inventory->GetCount(Currency::LuckySlots)},
          {"coins", Coins()}});
}

namespace {

// The names are part of the printed output and follow the enumerators letter by letter. There is
// no default branch, so a compiler can warn when a new enumerator is not handled.
const char* ResultName(RequestPayoutResult result) {
    switch (result) {
        case RequestPayoutResult::OnlineNotInitialized:
            return "OnlineNotInitialized";
        case RequestPayoutResult::PaypalLoginFailed:
            return "PaypalLoginFailed";
        case RequestPayoutResult::RequestPayoutFailed:
            return "RequestPayoutFailed";
        case RequestPayoutResult::PayoutSuccessfull:
            return "PayoutSuccessfull";
        case RequestPayoutResult::NotEnoughCurrency:
            return "NotEnoughCurrency";
    }
    return "";
}

void GoTo(HostObject& canvas, ScreenEnum screen) {
    for (FeatureButton* button : canvas.GetComponentsInChildren<FeatureButton>(true)) {
        if (button->index == screen) {
            // Calls the button's action directly instead of clicking, so the change of screen
            // works even where something covers the button.
            button->GoToFeature();
        }
    }
}

}  // namespace

// A tap on one of the card's buttons, where the strip shows it; false when something else lies
// on top of it there.
bool HeadlessPlayer::TapCardButton(PrizeCardVisualItem& item, const std::string& name) {
    HostObject* button = item.gameObject().Find(name);
    if (button == nullptr || !host_->CanPress(*button)) {
        Log::Warning("play: the " + name + " of prize card " +
                     std::to_string(item.cachedItem.index) + " lies under something else");
        return false;
    }
    host_->Click(*button);
    host_->RunFrames(1);
    return true;
}

// Claims at most one prize card per visit and returns to the wheel's screen. It does nothing
// without an online session or when the wallet covers no open card, so calling it after each spin
// is cheap.
void HeadlessPlayer::ClaimPrizes() {
    OnlineManager* online = OnlineManager::instance();
    PrizeCardSaveManager* prizes = PrizeCardSaveManager::instance();
    GamePayoutManager* payouts = GamePayoutManager::instance();
    HostObject* canvas = host_->loop().Find("Canvas");
    if (online == nullptr || !online->isInitialized() || prizes == nullptr || payouts == nullptr ||
        canvas == nullptr) {
        return;
    }
    // Whether some card that is not yet claimed has a positive amount the wallet can pay: with 500
    // in the wallet a card of 300 counts and one of 800 does not.
    const auto covered = [&] {
        for (const PrizeCardItem& item : prizes->GetAllPrizes()) {
            if (item.state != PrizeCardState::Claimed && item.units > 0 &&
                item.units <= online->WalletAmount()) {
                return true;
            }
        }
        return false;
    };
    if (!covered()) {
        return;
    }
    // The profile screen, filled in as a player would before the first claim.
    if (PlayerProfileManager* profile = PlayerProfileManager::instance();
        profile != nullptr && !profile->IsProfileComplete()) {
        // Only an incomplete profile is filled in, so values a player has already given are kept.
        profile->SetAge(30);
        profile->SetGender(1);
        profile->SetName("Player");
    }
    GoTo(*canvas, ScreenEnum::Payouts);
    host_->RunFor(1);
    // A card is revealed, then claimed; the strip is rebuilt after each claim.
    bool claimed = false;
    // Usually two rounds are needed: the first reveals a card, the second finds it in ToClaim and
    // claims it. The limit of 8 ends the visit when cards stay covered without getting through.
    for (int round = 0; round < 8 && covered(); ++round) {
        bool acted = false;
        for (PrizeCardVisualItem* item : canvas->GetComponentsInChildren<PrizeCardVisualItem>()) {
            // A copy, because the strip is rebuilt after a claim and the item may be gone when the
            // payout line is written from it.
            const PrizeCardItem card = item->cachedItem;
            if (card.state == PrizeCardState::ToReveal) {
                if (!TapCardButton(*item, "RevealButton")) {
                    break;
                }
                host_->RunFor(8);  // the reveal animation
                acted = true;
                // Leaves the list after acting, as its pointers may no longer match the strip; the
                // next round collects them anew.
                break;
            }
            if (card.state != PrizeCardState::ToClaim || card.units > online->WalletAmount()) {
                continue;
            }
            // The payout manager adds an attempt when a payout has its answer, so growth past this
            // count is the sign that the claim is through.
            const std::size_t before = payouts->attempts().size();
            if (!TapCardButton(*item, "ClaimButton")) {
                break;
            }
            acted = true;
            // Consent yes, every message ok, until the payout has answered or the check ended.
            for (int step = 0; step < 600 && payouts->attempts().size() == before; ++step) {
                auto* factory = PopupFactory::instance();
                const auto open =
                    factory != nullptr ? factory->activePopups() : std::vector<BasePopup*>{};
                auto* consent =
                    open.empty() ? nullptr : dynamic_cast<GenericPopupBehavior*>(open.back());
                // Only the newest popup is tested for a yes button; all others go to
                // ConfirmOpenPopup, which would press ok or close and so not give the consent.
                if (consent != nullptr && consent->yesAction && consent->yesAction->interactable &&
                    !consent->hiding()) {
                    host_->Click(consent->yesAction->gameObject());
                    host_->RunFrames(1);
                } else if (!ConfirmOpenPopup()) {
                    host_->RunFor(0.5);
                    // With no popup open, no attempt added and no PayPal login running after more
                    // than 20 steps, nothing is left to wait for.
                    if (open.empty() && step > 20 && payouts->attempts().size() == before &&
                        !online->gameObject().GetComponent<PaypalLoginBehavior>()) {
                        break;  // the check ended without a payout (pending, try again, failure)
                    }
                }
            }
            nlohmann::ordered_json line{
                {"event", "payout"}, {"card", card.index}, {"units", card.units}};
            // When the check ended without an attempt, the line is still printed, with option and
            // result as null.
            if (payouts->attempts().size() > before) {
                const auto& attempt = payouts->attempts().back();
                line["option"] = attempt.option.id.id;
                line["name"] = GamePayoutManager::GetPayoutNameForOption(attempt.option);
                line["result"] = ResultName(attempt.result);
            } else {
                line["option"] = nullptr;
                line["result"] = nullptr;
            }
            line["wallet"] = online->WalletAmount();
            Emit(line);
            // Clears the messages that are open now; the empty body is enough, as the call itself
            // presses the button.
            while (ConfirmOpenPopup()) {
            }
            claimed = true;
            break;
        }
        // One claim per visit: a failed one is tried again after the next spin.
        if (!acted || claimed) {
            break;
        }
    }
    for (int i = 0; i < 10; ++i) {
        if (!ConfirmOpenPopup()) {
            host_->RunFor(0.2);
        }
    }
    // Play goes on with the wheel, so its screen must be the open one when this returns.
    GoTo(*canvas, ScreenEnum::Cards);
    host_->RunFor(1);
}

// The backend's own view of this player and of all money, from its operator API.
nlohmann::ordered_json HeadlessPlayer::BackendTotals() {
    // Gives null when the request does not finish in time or is not answered with 200, and a
    // discarded value when the text is not JSON. Both fail is_object(), so the callers below need
    // that one test.
    const auto get = [this](const std::string& path) -> nlohmann::ordered_json {
        WebRequest request;
        request.url = settings_.backendHost + "/admin/v1" + path;
        request.headers = {{"Authorization", "Bearer " + options_.adminToken}};
        request.timeoutSeconds = 30;
        auto op = host_->loop().web().Send(std::move(request));
        host_->RunUntil([&] { return op->isDone(); }, 60);
        if (!op->isDone() || op->response().status != 200) {
            return nullptr;
        }
        return nlohmann::ordered_json::parse(op->response().text, nullptr, false);
    };
    nlohmann::ordered_json out;
    const auto user = get("/users/" + TrackingService::Current().userId());
    if (user.is_object()) {
        out["wallet"] = user.value("wallet", nlohmann::ordered_json());
        out["vault"] = user.value("vault", nlohmann::ordered_json());
    }
    const auto totals = get("/totals");
    // False means either that the totals do not balance or that they could not be fetched; the
    // line does not tell these apart.
    out["balanced"] = totals.is_object() ? totals.value("balanced", false) : false;
    return out;
}

// Ends the game and prints the last line. Online the save is printed from memory after the upload;
// offline it is read back from the file, so the line shows what really reached the disk.
void HeadlessPlayer::Finish() {
    nlohmann::ordered_json line{
        {"event", "end"}, {"spins", spinsPlayed()}, {"slots", slotsPlayed_}};
    if (SaveManager::isOnline) {
        // The profile goes up once more, and the game quits when the backend has it.
        OnlineManager* online = OnlineManager::instance();
        if (online != nullptr && online->isInitialized()) {
            // The task is kept in a local while frames run, and the wait ends after 60 seconds
            // even if the backend does not answer; the closing line is printed in either case.
            Task<> upload = online->UploadSaveObject();
            host_->RunUntil([&] { return upload.IsCompleted(); }, 60);
            line["wallet"] = online->WalletAmount();
            line["vault"] = online->VaultAmount();
        }
        if (!options_.adminToken.empty()) {
            line["backend"] = BackendTotals();
        }
        line["userId"] = TrackingService::Current().userId();
        host_->Quit();
        SaveManager* saves = SaveManager::instance();
        line["save"] = saves != nullptr && saves->saveObject() != nullptr
                           ? nlohmann::ordered_json::parse(WriteJson(*saves->saveObject()))
                           : nlohmann::ordered_json();
        Emit(line);
        std::fflush(stdout);
        return;
    }
    host_->Quit();  // the save manager writes and waits for the file
    // The file is read right below, so pending writes have to be finished first, or the line could
    // show an older save.
    LocalFilePathAssistant::WaitForWrites();
    const auto text = LocalFilePathAssistant::LoadFile(SaveManager::localFile, FilePath::SaveFolder,
                                                       settings_.savePassphrase);
    if (text) {
        // Parsed with exceptions off, so a damaged file does not keep the closing line from being
        // reached.
        line["save"] = nlohmann::ordered_json::parse(*text, nullptr, false);
    } else {
        line["save"] = nullptr;
    }
    Emit(line);
    std::fflush(stdout);
}

}  // namespace pw::app
