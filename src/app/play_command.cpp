// The headless player: the game on the headless host with virtual time, offline, played by a bot
// that presses the spin button as a player would and prints what happens as JSON lines.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/game_scenes.h"
#include "app/headless_player.h"
#include "app/session_setup.h"
#include "core/build_settings.h"
#include "host/date_time.h"
#include "host/headless/scripted_offerwall.h"
#include "host/log.h"

namespace pw::app {
namespace {

void Run(const PlayOptions& opt) {
    if (opt.offline == !opt.backend.empty()) {
        Fail("play: give either --offline or --backend URL");
    }
    CheckSaveFolder(opt.saveDir);
    const LogToStderr echo;
    std::string error;
    auto settings = BuildSettings::Load(opt.settingsPath, &error);
    if (!settings) {
        Fail(error);
    }
    if (!opt.backend.empty()) {
        // The reference backend serves the event service too.
        settings->backendHost = opt.backend;
        settings->analyticsHost = opt.backend;
    }
    if (opt.claim && opt.backend.empty()) {
        Fail("play: --claim needs --backend (payouts go through the backend)");
    }
    if (opt.offline && settings->savePassphrase.empty()) {
        Fail(opt.settingsPath + ": \"savePassphrase\" is empty");
    }
    HeadlessPlayer player(opt, *settings);
    std::string why;
    if (!player.Start(&why)) {
        Fail("play: " + why);
    }
    const bool played = player.Play(&why);
    player.Finish();
    if (!played) {
        Fail("play: stopped after " + std::to_string(player.spinsPlayed()) + " spins: " + why);
    }
}

}  // namespace

void AddPlayCommand(CLI::App& root) {
    auto opt = std::make_shared<PlayOptions>();
    auto* cmd = root.add_subcommand(
        "play", "Play the game on the headless host with virtual time, printing JSON lines");
    cmd->add_flag("--offline", opt->offline,
                  "Play offline: the save lives in the encrypted local file");
    cmd->add_option("--backend", opt->backend,
                    "Play online against the backend at this address (http://127.0.0.1:PORT)")
        ->type_name("URL");
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    cmd->add_option("--spins", opt->spins, "Spins to play")
        ->type_name("N")
        ->capture_default_str()
        ->check(WholeNumber(0, kMost));
    cmd->add_option("--slots", opt->slots,
                    "Slots spins to play after the wheel's, with slots spins first, then coins")
        ->type_name("N")
        ->capture_default_str()
        ->check(WholeNumber(0, kMost));
    cmd->add_flag("--auto", opt->autoSpin, "Hold the spin button to switch auto-spin on");
    cmd->add_option("--seed", opt->seed, "Seed of the random source")
        ->type_name("N")
        ->capture_default_str()
        ->check(AnyWholeNumber());
    cmd->add_option("--start", opt->start, "Device clock at start (ISO 8601; default: now)")
        ->type_name("TIME");
    // Found from the executable's checkout when the working folder has none.
    opt->dataDir = ProjectFile(opt->dataDir);
    opt->settingsPath = ProjectFile(opt->settingsPath);
    cmd->add_option("--data", opt->dataDir, "Folder holding the game tables")
        ->type_name("DIR")
        ->capture_default_str();
    cmd->add_option("--save-dir", opt->saveDir, "Folder of the save file")
        ->type_name("DIR")
        ->capture_default_str();
    cmd->add_option("--settings", opt->settingsPath, "Settings file")
        ->type_name("FILE")
        ->capture_default_str();
    cmd->add_flag("--claim", opt->claim,
                  "Online: claim each prize card the wallet covers, printing a payout line");
    cmd->add_option("--verification", opt->verification,
                    "What the identity check answers: verified, agree, already-verified, "
                    "cancelled, pending, review, max-attempts, verify-max-attempts, "
                    "not-initialized, terms, liveness, error, verify-error")
        ->capture_default_str()
        ->check([](const std::string& v) {
            return pw::FaceVerificationScript::Named(v) ? std::string()
                                                        : "unknown outcome \"" + v + "\"";
        });
    cmd->add_option("--paypal", opt->paypal, "The PayPal login: approve, decline or close")
        ->capture_default_str()
        ->check(CLI::IsMember({"approve", "decline", "close"}));
    cmd->callback([opt] {
        if (!opt->start.empty() && !DateTime::ParseIso8601(opt->start)) {
            Fail("--start: not an ISO 8601 moment: " + opt->start);
        }
        Run(*opt);
    });
}

}  // namespace pw::app
