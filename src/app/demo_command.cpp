// A short tour of what runs today: the headless host, the core services and the game clock.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "core/animation_curve_holder.h"
#include "core/build_settings.h"
#include "core/game_debug_console.h"
#include "core/localization_manager.h"
#include "core/refresh_timer.h"
#include "core/runtime_scene_manager.h"
#include "core/timer_utility.h"
#include "host/headless/headless_host.h"

namespace pw::app {
namespace {

// Filled by the command line before RunDemo reads it. An empty start means the machine's present
// time, and the check on the hours option keeps hours above zero.
struct DemoOptions {
    std::string settingsPath = "config/settings.local.json";
    double hours = 48;
    std::string start;
};

// RunDemo finds the DailyReset object again by this name, then its Label and RefreshTimer by type,
// and uses them without a null check, so the name and both components must stay in step with it.
void BuildPreloader(FrameLoop& loop) {
    loop.CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    loop.CreateObject("RuntimeSceneManager").AddComponent<RuntimeSceneManager>();
    loop.CreateObject("AnimationCurveHolder").AddComponent<AnimationCurveHolder>();
    auto& consoleObj = loop.CreateObject("GameDebugConsole");
    auto& console = consoleObj.AddComponent<GameDebugConsole>();
    console.console = &consoleObj.AddComponent<Label>();
    auto& timerObj = loop.CreateObject("DailyReset");
    timerObj.AddComponent<Label>();
    timerObj.AddComponent<RefreshTimer>();
}

// Returns the exit code: 1 for settings that do not load or a start time that does not parse, both
// found before the host exists, otherwise 0.
int RunDemo(const DemoOptions& opt) {
    std::string error;
    auto settings = BuildSettings::Load(opt.settingsPath, &error);
    if (!settings) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    HeadlessOptions ho;
    ho.appVersion = settings->appVersion;
    ho.packageName = settings->packageName;
    ho.resourceRoot = std::filesystem::current_path().string();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // duration_cast drops the fraction, so 10.9 s since the epoch become 10 times kTicksPerSecond
    // and the device clock starts on a whole second.
    ho.startUtc = DateTime::UnixEpoch() +
                  TimeSpan(std::chrono::duration_cast<std::chrono::seconds>(since).count() *
                           TimeSpan::kTicksPerSecond);
    if (!opt.start.empty()) {
        auto parsed = DateTime::ParseIso8601(opt.start);
        if (!parsed) {
            std::fprintf(stderr, "--start: not an ISO 8601 moment: %s\n", opt.start.c_str());
            return 1;
        }
        ho.startUtc = *parsed;
    }
    // Made current after both early returns, so a run that fails its checks leaves the current
    // settings as they were.
    BuildSettings::SetCurrent(*settings);
    HeadlessHost host(ho);
    std::printf("prizewheel %s (%s) on the headless host; device clock starts at %s\n",
                host.AppVersion().c_str(), host.PackageName().c_str(),
                host.DeviceUtcNow().ToIso8601Short().c_str());
    FrameLoop& loop = host.loop();
    loop.RegisterScene(0, &BuildPreloader);
    loop.LoadScene(0);
    // The singletons below are used without a null check, so the scene has to be loaded and its
    // components up by this point.
    host.RunFrames(1);

    std::printf(
        "The game itself is played with \"prizewheel play\"; this tour shows the engine "
        "underneath it.\n");
    std::printf("scene stack: Preloader (index %d)\n",
                static_cast<int>(RuntimeSceneManager::instance()->GetCurrent()));
    std::printf("services:");
    for (const auto& root : loop.roots()) {
        std::printf(" %s", root->name().c_str());
    }
    std::printf("\n");

    // A simulated server sync: the game clock runs 90 s behind the device from here on.
    TimerUtility::SetServerDateTime(host.DeviceUtcNow() - TimeSpan::FromSeconds(90));
    GameDebugConsole::instance()->WriteLine("server time set");
    std::printf("game clock (server time): %s, 90 s behind the device\n",
                TimerUtility::CurrentTime().ToIso8601Short().c_str());

    auto* timerObj = loop.Find("DailyReset");
    auto* label = timerObj->GetComponent<Label>();
    auto* timer = timerObj->GetComponent<RefreshTimer>();
    int resets = 0;
    // The countdown shows whole seconds, so it ends within the last second before midnight; the
    // next one counts to the following midnight, not to the one just reached.
    DateTime nextReset = TimerUtility::CurrentTime().Date().AddDays(1);
    // Declared apart from its assignment because the lambda hands onReset itself to the next
    // SetTimer. It captures locals by reference, which works because the timer is armed and run
    // within this function.
    std::function<void()> onReset;
    onReset = [&] {
        ++resets;
        std::printf("  %s  daily reset (UTC midnight, game clock)\n",
                    nextReset.ToIso8601Short().c_str());
        // The line above prints the midnight just reached, so the date moves on after it: reaching
        // 2 January prints 2 January and sets the timer for 3 January.
        nextReset = nextReset.AddDays(1);
        timer->SetTimer("{0}", nextReset, onReset, "reset!");
    };
    timer->SetTimer("{0}", nextReset, onReset, "reset!");

    const auto wall = std::chrono::steady_clock::now();
    // Each row covers six virtual hours: for 48 hours h runs 0, 6 and so on to 42, which gives
    // eight rows labelled +6 to +48.
    for (double h = 0; h < opt.hours; h += 6) {
        host.RunFor(6 * 3600.0);
        std::printf("+%3.0f h  game clock %s  next reset in %s\n", h + 6,
                    TimerUtility::CurrentTime().ToIso8601Short().c_str(), label->text.c_str());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    std::printf(
        "%.0f virtual hours in %llu frames (%llu of them skipped idle stretches), %.1f ms "
        "of wall time; %d daily resets\n",
        opt.hours, static_cast<unsigned long long>(host.framesRun()),
        static_cast<unsigned long long>(host.framesSkipped()), ms, resets);
    return 0;
}

}  // namespace

void AddDemoCommand(CLI::App& root) {
    // CLI11 writes the parsed values into these fields after this function has returned, so the
    // struct is shared with the callback instead of being a local.
    auto opt = std::make_shared<DemoOptions>();
    auto* cmd = root.add_subcommand(
        "demo", "Run the headless host with the core services for two virtual days");
    // Resolved before add_option, since capture_default_str takes the help text's default from the
    // value the field holds at that moment.
    opt->settingsPath = ProjectFile(opt->settingsPath);
    cmd->add_option("--settings", opt->settingsPath, "Settings file")
        ->type_name("FILE")
        ->capture_default_str();
    cmd->add_option("--hours", opt->hours, "Virtual hours to run")
        ->type_name("H")
        ->capture_default_str()
        ->check(NumberAbove(0));
    cmd->add_option("--start", opt->start, "Device clock at start (ISO 8601; default: now)")
        ->type_name("TIME");
    cmd->callback([opt] {
        const int rc = RunDemo(*opt);
        if (rc != 0) {
            // The callback returns nothing, so a failing code travels as an exception that carries
            // it as the exit code.
            throw CLI::RuntimeError(rc);
        }
    });
}

}  // namespace pw::app
