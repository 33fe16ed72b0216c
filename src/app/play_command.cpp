// The headless player: the game on the headless host with virtual time, online or offline, played
// by a bot that presses the spin button as a player would and prints what happens as JSON lines.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include "app/command_line.h"
#include "app/commands.h"
#include "app/game_scenes.h"
#include "app/headless_player.h"
#include "app/session_setup.h"
#include "core/build_settings.h"
#include "economy/csv_loader.h"
#include "host/child_process.h"
#include "host/date_time.h"
#include "host/headless/scripted_offerwall.h"
#include "host/log.h"

namespace pw::app {

// The backend's address is applied after the file is read, so the one in the options wins over the
// one in the settings.
BuildSettings LoadPlayerSettings(const PlayOptions& opt) {
    BuildSettings settings = opt.offline ? LoadSettingsOrFail(opt.settingsPath)
                                         : LoadSettingsFileOrFail(opt.settingsPath);
    if (!opt.backend.empty()) {
        PointAtBackend(settings, opt.backend);
    }
    return settings;
}

namespace {

// Takes the options by value, because it fills in the address and the token of the backend for
// this run alone. The combinations that cannot work are refused first, before a backend is
// started.
void Run(PlayOptions opt) {
    if (opt.offline && !opt.backend.empty()) {
        Fail("play: give --offline or --backend URL, not both");
    }
    if (opt.offline && opt.offerwallMinutes > 0) {
        Fail("play: --offerwall-minutes needs the online game");
    }
    if (opt.offline && opt.claim) {
        Fail("play: --claim needs the online game (payouts go through the backend)");
    }
    if (opt.offline && opt.onboarding) {
        Fail("play: --onboarding needs the online game (its rewards are vouchers)");
    }
    // Checked here although StartSession checks it again, because the backend started below is
    // given the same folder.
    CheckSaveFolder(opt.saveDir);
    const LogToStderr echo;
    // Declared before the session, so it is destroyed after it: the backend's process object
    // outlives the player that talks to it.
    ChildProcess backend;
    // An online run without an address starts its own backend; from here on `opt.backend` holds
    // the address either way.
    if (!opt.offline && opt.backend.empty()) {
        opt.backend =
            StartReferenceBackend(backend, opt.serverBinary, opt.saveDir, opt.settingsPath, "play");
        Emit({{"event", "backend"}, {"url", opt.backend}, {"started", true}});
    }
    // Still empty for an offline run, which therefore reads no token.
    if (!opt.backend.empty()) {
        opt.adminToken = AdminToken(opt.settingsPath);
    }
    auto session = StartSession(opt, "play");
    HeadlessPlayer& player = *session;
    std::string why;
    const bool played = player.Play(&why);
    // Comes before the result is looked at, so a run that stopped early still writes its save and
    // prints its end line.
    player.Finish();
    if (!played) {
        Fail("play: stopped after " + std::to_string(player.spinsPlayed()) + " spins: " + why);
    }
}

// Claiming prize cards: the identity check's and the PayPal login's scripted answers.
void AddClaimOptions(CLI::App& cmd, PlayOptions& opt) {
    cmd.add_flag("--claim", opt.claim,
                 "Online: claim each prize card the wallet covers, printing a payout line");
    cmd.add_option("--verification", opt.verification,
                   "What the identity check answers: verified, agree, already-verified, "
                   "cancelled, pending, review, max-attempts, verify-max-attempts, "
                   "not-initialized, terms, liveness, error, verify-error")
        ->capture_default_str()
        ->check([](const std::string& v) {
            // For CLI11 an empty string from a check means the value is accepted; other text is
            // the error shown to the user.
            return pw::FaceVerificationScript::Named(v) ? std::string()
                                                        : "unknown outcome \"" + v + "\"";
        });
    cmd.add_option("--paypal", opt.paypal, "The PayPal login: approve, decline or close")
        ->capture_default_str()
        ->check(CLI::IsMember({"approve", "decline", "close"}));
}

void AddOnboardingOption(CLI::App& cmd, PlayOptions& opt) {
    cmd.add_flag("--onboarding", opt.onboarding,
                 "Online: walk the offerwall onboarding after the splash (grant the permission, "
                 "play --offerwall-minutes in the offerwall, 10 by default, claim the bonus), "
                 "printing an onboarding line per step");
}

}  // namespace

void AddPlayCommand(CLI::App& root) {
    // Shared with the callback below, because parsing writes the options and runs the callback
    // after this function has returned.
    auto opt = std::make_shared<PlayOptions>();
    auto* cmd = root.add_subcommand(
        "play", "Play the game on the headless host with virtual time, printing JSON lines");
    AddStartupOptions(*cmd, opt->offline, opt->backend, opt->serverBinary);
    // The counts are stored as int, so the check stops at 2147483647, the most a 32-bit one can
    // hold.
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    // At most one day: 24 * 60 = 1440 minutes.
    cmd->add_option("--offerwall-minutes", opt->offerwallMinutes,
                    "Minutes to spend in the offerwall's partner apps after the splash")
        ->type_name("N")
        ->capture_default_str()
        ->check(WholeNumber(0, 24 * 60));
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
    // The {false} makes the flag store false when it is given, so `tutorial` stays true without
    // it.
    cmd->add_flag("--no-tutorial{false}", opt->tutorial,
                  "Switch the first session's tutorial off (a new player is shown it and the "
                  "player follows it)");
    cmd->add_flag("--leave-on-cooldown", opt->leaveOnCooldown,
                  "Stop when the cards run out instead of waiting for them to come back");
    // No default is shown, since leaving the option out keeps the empty string, which declines the
    // offers.
    cmd->add_option("--ads", opt->ads,
                    "Accept every offer to double a win with an ad and watch each video to the "
                    "end, close it early, or meet no fill")
        ->type_name("watch|skip|nofill")
        ->check(CLI::IsMember({"watch", "skip", "nofill"}));
    cmd->add_option("--rate", opt->rate,
                    "What to answer the rating prompt: five stars and rate, don't ask again, or "
                    "later; the player then also looks at the prizes after each level-up, when "
                    "the game asks (without it, a prompt that comes is answered later)")
        ->type_name("yes|no|later")
        ->check(CLI::IsMember({"yes", "no", "later"}));
    cmd->add_option("--pause-at", opt->pauseAt,
                    "Send the game to the background at these virtual seconds from the start")
        ->type_name("SECONDS");
    cmd->add_option("--pause-for", opt->pauseFor, "Virtual seconds each pause lasts")
        ->type_name("SECONDS")
        ->capture_default_str();
    AddSessionOptions(*cmd, *opt);
    AddClaimOptions(*cmd, *opt);
    AddOnboardingOption(*cmd, *opt);
    // Runs inside app.parse once the options are filled in, so the whole session takes place
    // before the parse returns.
    cmd->callback([opt] {
        for (double t : opt->pauseAt) {
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused as well.
            if (!(t >= 0)) {
                Fail("--pause-at: a pause cannot come before the start");
            }
        }
        // Refuses 0, negative numbers and NaN alike.
        if (!(opt->pauseFor > 0)) {
            Fail("--pause-for: a pause lasts more than 0 seconds");
        }
        // A start time that cannot be read is reported before Run starts a backend for it.
        CheckStart(*opt);
        Run(*opt);
    });
}

namespace {

// One `play` session in this process, as `prizewheel <args>` would run it; its exit status.
int PlayInProcess(const std::vector<std::string>& args) {
    // Each call builds its own app and thereby its own PlayOptions, so no option of one session
    // carries over to the next.
    CLI::App app{"prizewheel"};
    app.require_subcommand(1);
    app.failure_message(FailureMessage);
    AddPlayCommand(app);
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ParseError& e) {
        // A ParseError is a std::exception too, so this handler has to stand before the general
        // one. Asking for help yields 0; other parse errors yield 1.
        const int code = app.exit(e);
        return code == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "play: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Standard error goes to `path` while it lives.
class StderrTo {
  public:
    explicit StderrTo(const std::string& path) {
        // Text still buffered belongs to the old target and has to leave before the descriptor
        // changes.
        std::fflush(stderr);
        // Appends, so sessions that name the same file add to it, and closes on exec, so child
        // processes do not inherit this descriptor.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            // `saved_` stays -1, so ok() is false and the destructor leaves standard error as it
            // is.
            return;
        }
        // Keeps the old standard error on a descriptor of 3 or higher, clear of the three standard
        // ones, and closed on exec.
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) {
            dup2(fd, STDERR_FILENO);
        }
        // Standard error now has its own copy of the open file, so this descriptor is no longer
        // needed.
        close(fd);
    }
    ~StderrTo() {
        // Flushed before switching back, so the session's last words land in its file and not in
        // the restored stream.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    StderrTo(const StderrTo&) = delete;
    StderrTo& operator=(const StderrTo&) = delete;
    bool ok() const { return saved_ >= 0; }

  private:
    int saved_ = -1;
};

// Reads one JSON request per line and plays them one after another in this process, answering each
// with a worker line on stdout. It ends with the input or at the first request that fails. An
// accepted request looks like {"args": ["play", "--spins", "5"], "stderr": "a.log"}.
void RunWorker() {
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) {
            continue;
        }
        // With exceptions off, text that is not JSON yields a discarded value, which is no object
        // and so fails the check below.
        const auto request = nlohmann::json::parse(line, nullptr, false);
        std::vector<std::string> args;
        std::string why;
        // The order matters: `contains`, the lookup and `value` are reached only for an object. A
        // missing "stderr" becomes null, which is not a string, and is refused too.
        if (!request.is_object() || !request.contains("args") || !request["args"].is_array() ||
            !request.value("stderr", nlohmann::json()).is_string()) {
            why = "a request is {\"args\": [\"play\", ...], \"stderr\": FILE}";
        } else {
            for (const auto& a : request["args"]) {
                if (!a.is_string()) {
                    why = "every argument is a string";
                    break;
                }
                args.push_back(a.get<std::string>());
            }
            // Keeps an earlier reason if there is one. The first word must be "play", so ["save"]
            // or an empty list is refused.
            if (why.empty() && (args.empty() || args.front() != "play")) {
                why = "a worker runs play sessions only";
            }
        }
        // Starts as a failure, so a request that is refused or whose file cannot be opened reports
        // 1 without setting it.
        int status = 1;
        if (why.empty()) {
            const std::string errFile = request["stderr"].get<std::string>();
            // Lives only to the end of this block, so the message printed further down goes to the
            // worker's own standard error and not to the session's file.
            StderrTo redirect(errFile);
            if (redirect.ok()) {
                status = PlayInProcess(args);
                // Each session starts as a program of its own would: the tables are read again
                // (a cached table would end the splash a frame sooner and move every later
                // frame), and the log kept for a session's checks goes.
                CSVLoader::ClearCache();
                Log::Clear();
            } else {
                why = "cannot open " + errFile;
            }
        }
        if (!why.empty()) {
            std::fprintf(stderr, "play-worker: %s\n", why.c_str());
        }
        Emit({{"event", "worker"}, {"status", status}});
        // Standard output to a pipe is buffered in blocks; without the flush a caller waiting for
        // this line before sending its next request could wait for ever.
        std::fflush(stdout);
        // The worker line is already out at this point, so the caller learns the status before the
        // worker stops.
        if (status != 0) {
            Fail("play-worker: a session failed; the worker stops");
        }
    }
}

}  // namespace

void AddPlayWorkerCommand(CLI::App& root) {
    auto* cmd = root.add_subcommand("play-worker", "play sessions read from standard input");
    // CLI11 leaves a subcommand with an empty group out of the help text.
    cmd->group("");
    cmd->callback([] { RunWorker(); });
}

// Parsing writes through these references later, so the variables behind them must live until the
// parse is over.
void AddStartupOptions(CLI::App& cmd, bool& offline, std::string& backend,
                       std::string& serverBinary) {
    cmd.add_flag("--offline", offline, "Play offline: the save lives in the encrypted local file");
    cmd.add_option("--backend", backend,
                   "Play online against the backend at this address (http://127.0.0.1:PORT); "
                   "without it and without --offline the game starts its own")
        ->type_name("URL");
    cmd.add_option("--server-binary", serverBinary,
                   "The reference backend to start when no --backend is given")
        ->type_name("FILE")
        ->capture_default_str();
}

void AddSessionOptions(CLI::App& cmd, PlayOptions& opt) {
    cmd.add_option("--seed", opt.seed, "Seed of the random source")
        ->type_name("N")
        ->capture_default_str()
        ->check(AnyWholeNumber());
    cmd.add_option("--start", opt.start, "Device clock at start (ISO 8601; default: now)")
        ->type_name("TIME");
    // Found from the executable's checkout when the working folder has none.
    opt.dataDir = ProjectFile(opt.dataDir);
    opt.settingsPath = ProjectFile(opt.settingsPath);
    // capture_default_str copies the value as it is now, so the paths had to be resolved before
    // this for the help to show the folder really used. A path given on the command line replaces
    // the resolved one as it stands.
    cmd.add_option("--data", opt.dataDir, "Folder holding the game tables")
        ->type_name("DIR")
        ->capture_default_str();
    cmd.add_option("--save-dir", opt.saveDir, "Folder of the save file")
        ->type_name("DIR")
        ->capture_default_str();
    cmd.add_option("--settings", opt.settingsPath, "Settings file")
        ->type_name("FILE")
        ->capture_default_str();
}

// Hands back only a player whose Start succeeded; a failure is reported with `command` in front,
// so each command that uses this names itself.
std::unique_ptr<HeadlessPlayer> StartSession(const PlayOptions& opt, const std::string& command) {
    CheckSaveFolder(opt.saveDir);
    auto player = std::make_unique<HeadlessPlayer>(opt, LoadPlayerSettings(opt));
    std::string why;
    if (!player->Start(&why)) {
        Fail(command + ": " + why);
    }
    return player;
}

void CheckStart(const PlayOptions& opt) {
    // An empty start passes, since it stands for the present moment.
    if (!opt.start.empty() && !DateTime::ParseIso8601(opt.start)) {
        Fail("--start: not an ISO 8601 moment: " + opt.start);
    }
}

}  // namespace pw::app
