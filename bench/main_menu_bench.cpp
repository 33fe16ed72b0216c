// CPU time of one frame of the whole game on the main menu, every service of the startup scene
// alive and the real tables loaded: idle, while the wheel turns, and while a rewarded video
// plays behind its waiting popup. The peer is an empty frame loop on the same host, measured in
// the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <memory>

#include "app/game_scenes.h"
#include "app/main_menu_tutorial.h"
#include "core/build_settings.h"
#include "core/runtime_scene_manager.h"
#include "host/headless/headless_host.h"
#include "host/screen_space.h"
#include "monetization/ads_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "ui/popup_factory.h"
#include "wheel/lucky_spinning_wheel.h"

namespace {

std::filesystem::path SourceDir() {
    const char* env = std::getenv("PW_SOURCE_DIR");
    return env != nullptr ? env : PW_SOURCE_DIR_DEFAULT;
}

struct Game {
    // One folder per process: several checkouts may run this benchmark at the same time.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pw-bench-main-menu-" + std::to_string(getpid()));
    std::unique_ptr<pw::HeadlessHost> host;

    Game() {
        std::filesystem::remove_all(dir);
        pw::HeadlessOptions o;
        o.resourceRoot = SourceDir().string();
        o.dataPath = (dir / "data").string();
        o.cachePath = (dir / "cache").string();
        o.startUtc = *pw::DateTime::ParseIso8601("2026-12-23T08:00:00Z");
        pw::SaveManager::isOnline = false;
        // The tutorial's overlay would hold the spin button after the first card; it is built
        // and finished, as for a player who has seen it.
        pw::app::SetMainMenuTutorialEnabled(false);
        pw::SaveManager::SetLocalCypher("bench pass phrase, not a secret");
        host = std::make_unique<pw::HeadlessHost>(o);
        auto& loop = host->loop();
        loop.RegisterScene(0, &pw::app::BuildPreloader);
        loop.RegisterScene(1, &pw::app::BuildMainMenu);
        loop.LoadScene(0);
        host->RunUntil(&pw::app::ServicesReady, 120);
        pw::RuntimeSceneManager::instance()->Push(pw::SceneIndex::MainMenu);
        host->RunUntil(
            [] {
                auto* w = dynamic_cast<pw::LuckySpinningWheel*>(pw::SpinningWheel::instance());
                return w != nullptr && w->initialized();
            },
            60);
        host->RunFor(3);
    }
    ~Game() {
        host.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_MainMenuIdle(benchmark::State& state) {
    Game game;
    auto& loop = game.host->loop();
    for (auto _ : state) {
        loop.Step(1.0 / 60);
    }
}
BENCHMARK(BM_MainMenuIdle);

void BM_MainMenuWheelSpinning(benchmark::State& state) {
    Game game;
    auto& loop = game.host->loop();
    auto* wheel = pw::SpinningWheel::instance();
    for (auto _ : state) {
        if (!wheel->spinInProgress()) {
            state.PauseTiming();
            // Confirm what the last spin opened, then spin again.
            pw::PopupFactory::instance()->CloseActivePopups();
            game.host->RunFor(1.5);
            game.host->Click(wheel->spinButton->gameObject());
            game.host->RunUntil([wheel] { return wheel->spinInProgress(); }, 2);
            if (!wheel->spinInProgress()) {
                state.ResumeTiming();
                pw::HostObject* under = pw::PointerReceiverAt(
                    loop, pw::ScreenPosition(wheel->spinButton->gameObject()));
                const std::string why = "the spin button did not start a spin (a tap lands on " +
                                        (under != nullptr ? under->Path() : "nothing") + ")";
                state.SkipWithError(why.c_str());
                break;
            }
            state.ResumeTiming();
        }
        loop.Step(1.0 / 60);
    }
}
BENCHMARK(BM_MainMenuWheelSpinning);

// Offline there is no tracking manager to announce the ad SDK; this one does.
class MediationReady final : public pw::TrackingService {
  public:
    bool mediationInitialized() const override { return true; }

  private:
    Scope scope_{this};
};

bool AdUnderWay() {
    return pw::AdsManager::instance()->rewardedPlayState() !=
           pw::RewardedVideoAd::PlayState::NotPlaying;
}

void StartAd(Game& game) {
    game.host->RunUntil([] { return pw::AdsManager::instance()->callbacksRegistered(); }, 10);
    game.host->RunFor(game.host->scriptedAdMediation().scenario().loadSeconds + 0.1);
    pw::AdsManager::instance()->WatchRewardedAdWithAction("bonus_progress", [] {}, {});
}

// A video far longer than the run: every frame has the waiting popup up and the ad playing.
void BM_MainMenuAdPlaying(benchmark::State& state) {
    Game game;
    MediationReady ready;
    pw::SdkScenario::Ads ads;
    ads.videoSeconds = 1e7;
    game.host->scriptedAdMediation().SetScenario(ads);
    StartAd(game);
    game.host->RunFor(1);  // past the popup's show animation
    auto& loop = game.host->loop();
    for (auto _ : state) {
        loop.Step(1.0 / 60);
    }
    state.counters["adUnderWay"] = AdUnderWay() ? 1 : 0;
}
BENCHMARK(BM_MainMenuAdPlaying);

// Two-second videos back to back: the waiting popup appearing, the video, its reward and the
// popup closing; only the frames while an ad is under way are timed.
void BM_MainMenuAdWaitingPopup(benchmark::State& state) {
    Game game;
    MediationReady ready;
    pw::SdkScenario::Ads ads;
    ads.videoSeconds = 2;
    ads.loadSeconds = 0.1;
    game.host->scriptedAdMediation().SetScenario(ads);
    auto& loop = game.host->loop();
    for (auto _ : state) {
        if (!AdUnderWay()) {
            state.PauseTiming();
            game.host->RunFor(0.5);  // the popup's hide
            StartAd(game);
            state.ResumeTiming();
        }
        loop.Step(1.0 / 60);
    }
}
BENCHMARK(BM_MainMenuAdWaitingPopup);

void BM_Peer_EmptyLoop(benchmark::State& state) {
    pw::HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-empty/data";
    o.cachePath = "/tmp/pw-bench-empty/cache";
    pw::HeadlessHost host(o);
    for (auto _ : state) {
        host.loop().Step(1.0 / 60);
    }
}
BENCHMARK(BM_Peer_EmptyLoop);

}  // namespace

BENCHMARK_MAIN();
