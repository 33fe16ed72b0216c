#include "app/splash_screen.h"

#include "analytics/tracking_manager.h"
#include "core/game_debug_console.h"
#include "core/runtime_scene_manager.h"
#include "economy/csv_loading_manager.h"
#include "host/frame_loop.h"
#include "host/tween.h"
#include "monetization/adjoe_manager.h"
#include "online/online_manager.h"
#include "persistence/save_manager.h"
#include "ui/local_notifications_manager.h"

namespace pw {

void SplashScreen::Start() {
    StartRoutine(Sequence());
}

FrameRoutine SplashScreen::FillTo(float target, double duration) {
    Image* bar = fillProgress.get();
    if (bar == nullptr) {
        co_return;
    }
    const float start = bar->fillAmount;
    double elapsed = 0;
    while (true) {
        elapsed += loop().deltaTime();
        if (elapsed >= duration) {
            break;
        }
        if (Image* b = fillProgress.get()) {
            b->SetFillAmount(start + static_cast<float>(elapsed / duration) * (target - start));
        }
        co_await EndOfFrame{};
    }
}

FrameRoutine SplashScreen::Advance() {
    progress_ += step;
    StartRoutine(FillTo(progress_, animStep));
    co_await Seconds{stepTime};
}

FrameRoutine SplashScreen::Sequence() {
    progress_ = 0;
    co_await EndOfFrame{};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] {
        auto* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    }};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] { return OnlineManager::instance() != nullptr; }};
    co_await UntilPolled{[] {
        auto* online = OnlineManager::instance();
        return online != nullptr && online->HasInternet();
    }};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] { return TrackingManager::instance() != nullptr; }};
    co_await Until{[] {
        auto* online = OnlineManager::instance();
        return online != nullptr && online->IsCurrentTimeValid();
    }};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] { return SaveManager::exists(); }};
    co_await Until{[] {
        auto* online = OnlineManager::instance();
        return online != nullptr && online->isInitialized();
    }};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] { return LocalNotificationsManager::instance() != nullptr; }};
    {
        auto a = Advance();
        co_await a;
    }
    co_await Until{[] {
        auto* offerwall = AdjoeManager::instance();
        return offerwall != nullptr && offerwall->initState() == InitState::Initialized;
    }};
    if (auto* console = GameDebugConsole::instance()) {
        console->WriteLine(" 9 ");
    }
    {
        auto a = Advance();
        co_await a;
    }
    for (const auto& child : gameObject().children()) {
        StartRoutine(Tween::Fade(child, 1, 0, static_cast<float>(stepTime)));
    }
    if (auto* scenes = RuntimeSceneManager::instance()) {
        scenes->Push(SceneIndex::MainMenu);
    }
    if (onMainMenu) {
        onMainMenu();
    }
    co_await Seconds{stepTime};
    finished_ = true;
    gameObject().SetActive(false);
}

SplashScreen& BuildSplashScreen(FrameLoop& loop) {
    HostObject& root = loop.CreateObject("SplashScreen");
    root.rect().sizeDelta = loop.screenSize();
    root.AddComponent<Image>().color = {0.1f, 0.1f, 0.2f, 1};
    HostObject& bar = loop.CreateObject("Progress", &root);
    bar.rect().sizeDelta = {600, 40};
    auto& fill = bar.AddComponent<Image>();
    fill.fillAmount = 0;
    auto& splash = root.AddComponent<SplashScreen>();
    splash.fillProgress = &fill;
    return splash;
}

}  // namespace pw
