/*
 * Runs the startup sequence as frame coroutines: for each of seven progress steps it waits for the
 * conditions listed in a fixed table, then raises the bar by one seventh and pauses for the step
 * time. The conditions look their singletons up again at each call, so a service may appear after
 * the splash has started. After the last step it starts fading the children, pushes the main menu,
 * tells the callback and, one step time later, marks itself finished and deactivates its object.
 */
#include "app/splash_screen.h"

#include <iterator>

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

namespace {

bool TablesLoaded() {
    auto* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished;
}
bool OnlineExists() {
    return OnlineManager::instance() != nullptr;
}
bool HasInternet() {
    auto* online = OnlineManager::instance();
    return online != nullptr && online->HasInternet();
}
bool TrackingExists() {
    return TrackingManager::instance() != nullptr;
}
bool TimeValid() {
    auto* online = OnlineManager::instance();
    return online != nullptr && online->IsCurrentTimeValid();
}
bool SaveLoaded() {
    return SaveManager::exists();
}
bool OnlineInitialized() {
    auto* online = OnlineManager::instance();
    return online != nullptr && online->isInitialized();
}
bool NotificationsExist() {
    return LocalNotificationsManager::instance() != nullptr;
}
bool OfferwallInitialized() {
    auto* offerwall = AdjoeManager::instance();
    return offerwall != nullptr && offerwall->initState() == InitState::Initialized;
}

// An entry with a null met is an empty slot: it fills up the rows of kNeeds that have fewer than
// two conditions, and Sequence skips it. The first row is empty, so the first advance waits for no
// service.
struct Need {
    bool (*met)() = nullptr;
    bool polled = false;  // on the outside world, which changes while nothing runs
};
// What each of the seven advances waits for.
constexpr Need kNeeds[7][2] = {{},
                               {{&TablesLoaded}},
                               {{&OnlineExists}, {&HasInternet, true}},
                               {{&TrackingExists}, {&TimeValid}},
                               {{&SaveLoaded}, {&OnlineInitialized}},
                               {{&NotificationsExist}},
                               {{&OfferwallInitialized}}};

}  // namespace

void SplashScreen::Start() {
    StartRoutine(Sequence());
}

FrameRoutine SplashScreen::FillTo(float target, double duration) {
    Image* bar = fillProgress.get();
    if (bar == nullptr) {
        co_return;
    }
    // Starts from the amount the bar shows, not from the previous target, so each fill goes on
    // from where the last one left it.
    const float start = bar->fillAmount;
    double elapsed = 0;
    while (true) {
        elapsed += loop().deltaTime();
        if (elapsed >= duration) {
            break;
        }
        // Fetched again on each frame, because the image may have gone while the routine was
        // suspended.
        if (Image* b = fillProgress.get()) {
            b->SetFillAmount(start + static_cast<float>(elapsed / duration) * (target - start));
        }
        co_await EndOfFrame{};
    }
}

// progress_ jumps at once and the bar follows: the fill runs as a routine of its own for 0.24 s,
// inside the 0.3 s pause here.
FrameRoutine SplashScreen::Advance() {
    progress_ += step;
    StartRoutine(FillTo(progress_, animStep));
    co_await Seconds{stepTime};
}

FrameRoutine SplashScreen::Sequence() {
    progress_ = 0;
    co_await EndOfFrame{};
    for (const auto& needs : kNeeds) {
        for (const Need& need : needs) {
            // One that is met already costs no frame: the splash ends as soon as its fixed
            // waits do once the services are up.
            if (need.met == nullptr || need.met()) {
                continue;
            }
            if (need.polled) {
                co_await UntilPolled{need.met};
            } else {
                co_await Until{need.met};
            }
        }
        // The row is recognised by its address, so the line is written once, after the last wait
        // and before the last advance.
        if (&needs == &kNeeds[std::size(kNeeds) - 1]) {
            if (auto* console = GameDebugConsole::instance()) {
                console->WriteLine(" 9 ");
            }
        }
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
    // The fades started above last just as long, so they can play out before the object is
    // deactivated.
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
