// The economy simulator: a fleet of headless players, each the real game run by `play`, over
// days of virtual time against one backend, with a daily table, charts and a money check.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/session_setup.h"
#include "app/simulation.h"
#include "host/date_time.h"

extern char** environ;

namespace pw::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The hours of the day a session may start at; a player with n sessions a day takes n of them.
constexpr int kSlotHours[] = {7, 10, 13, 16, 19, 22};
// Has to equal the number of entries in kSlotHours, since slots index that array, and stay at or
// below 16, the step per day in SessionDraw.
constexpr int kSlots = 6;

// Filled by the command-line parser; Run then completes its own copy, where a server left empty
// and jobs left at 0 stand for a default found at run time.
struct SimulateOptions {
    int players = 20;
    int days = 3;
    std::string profile;
    std::string dataDir = "Data";
    std::string backend;
    std::string db;
    std::uint64_t seed = 1;
    int jobs = 0;
    std::string out = "simulation";
    std::string settingsPath = "config/settings.local.json";
    std::string server;
    std::string start = "2027-01-04T00:00:00Z";
};

// The shipped mix when no profile is given: mostly short tapping sessions, some devoted
// auto-spinners who use everything the game offers.
const char* const kDefaultProfile = R"({"kinds": [
  {"name": "casual", "share": 0.5, "sessionsPerDay": [1, 2], "spinsPerSession": [5, 20],
   "churnAfterDryDays": 4},
  {"name": "regular", "share": 0.35, "sessionsPerDay": [2, 4], "spinsPerSession": [15, 40],
   "ads": true, "offerwallUnitsPerDay": 300, "claims": true, "churnAfterDryDays": 7},
  {"name": "grinder", "share": 0.15, "sessionsPerDay": [4, 6], "spinsPerSession": [40, 80],
   "autoSpin": true, "ads": true, "offerwallUnitsPerDay": 1500, "claims": true}
]})";

// Scrambles 64 bits so that neighbouring inputs, such as two days in a row, give unrelated draws.
// Each step can be undone, so different inputs never give the same output. Overflow is intended,
// as unsigned arithmetic wraps. Changing a constant changes the fleet a given seed makes.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// One member of the fleet, kept for the whole run. Workers and the slot's queue point at these, so
// players_ must not change size once sessions start.
struct Player {
    int index = 0;
    const PlayerKind* kind = nullptr;
    std::uint64_t seed = 0;
    std::string saveDir;
    // Empty until a session's end line has named the account; until then no operator call is made
    // for this player.
    std::string userId;
    // Cleared when the player gives up the game; it is never set again, and RunSlot skips the
    // player from then on.
    bool active = true;
    int dryDays = 0;
    int tier = 0;
    bool superWinToday = false;
    // Today's play, for the day's file.
    int sessionsToday = 0;
    std::int64_t spinsToday = 0;
    double coinsToday = 0;
    std::int64_t superWinsToday = 0;
    std::int64_t payoutsShown = 0;  // over the whole run
    std::int64_t claimsToday = 0;
};

// What the game's JSON lines said about one session.
struct SessionResult {
    std::int64_t spins = 0;
    double coinsEarned = 0;
    double coinsSpent = 0;
    std::int64_t levelups = 0;
    std::int64_t superWins = 0;
    std::int64_t claims = 0;   // claims tried
    std::int64_t payouts = 0;  // claims the game told the player went through
    // -1 when no spin or level-up named a tier; the player's earlier tier then stands.
    int tier = -1;
    std::string userId;
    // Set by the end line alone. Output that breaks off before it counts as a failed session,
    // whatever was read.
    bool ended = false;
};

// Adds up one session from its JSON lines, skipping text that does not parse to an object. Two
// spin lines, each with a Coin reward of 50, and a slots line paid with coins at price 30 give
// spins 2, coinsEarned 100 and coinsSpent 30.
SessionResult ReadSession(const std::string& text) {
    SessionResult r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const Json j = Json::parse(line, nullptr, false);
        if (!j.is_object()) {
            continue;
        }
        const std::string event = j.value("event", "");
        if (event == "spin") {
            ++r.spins;
            for (const Json& reward : j.value("rewards", Json::array())) {
                if (reward.value("currency", "") == "Coin") {
                    r.coinsEarned += reward.value("value", 0.0);
                }
            }
            r.tier = j.value("tier", r.tier);
        } else if (event == "levelup") {
            ++r.levelups;
            r.tier = j.value("tier", r.tier);
        } else if (event == "superwin") {
            ++r.superWins;
        } else if (event == "slots" && j.value("paidWith", "") == "coins") {
            r.coinsSpent += j.value("price", 0.0);
        } else if (event == "payout") {
            ++r.claims;
            // Read as raw JSON, so that a null or non-text result compares unequal instead of
            // throwing.
            r.payouts += j.value("result", Json()) == "PayoutSuccessfull" ? 1 : 0;
        } else if (event == "end") {
            r.ended = true;
            r.userId = j.value("userId", "");
        }
    }
    return r;
}

// The options `play` offers on this build, so the profile's kinds reach the player only
// through options it has.
struct PlayFeatures {
    bool ads = false;
    bool claims = false;
};

// A `prizewheel play-worker`: sessions go in on its standard input, their lines come back on
// its standard output, each session's ending with a worker line. One process plays many
// sessions, so a session does not pay for starting a program and loading its libraries.
struct Worker {
    // pid, in and out belong together: a pid of -1 means no process is running, and Hand starts
    // one on the next request.
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string pending;       // output read past the last session's end
    Player* player = nullptr;  // whose session it plays now
    long peakKb = 0;           // its peak resident memory, as last read while it ran
};

// A running process's peak resident memory in kB (0 when it is gone).
long PeakRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // A line such as "VmHWM:   51200 kB" gives 51200: strtol starts after the six characters
        // of the label, skips the blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Starts args[0], taken as a path and not looked up in PATH, and returns -1 when that fails.
// Without an inFd the child reads from /dev/null. The caller keeps its own descriptors and has to
// close the ends it gave away.
pid_t Spawn(const std::vector<std::string>& args, int outFd, const std::string& errFile,
            int inFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 makes a copy without the close-on-exec flag, so this end survives in the child while
    // the pipe descriptors opened with O_CLOEXEC do not.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (inFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Our own SIGPIPE is ignored; the child gets the default back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Writes all of `text`; false when the reader is gone.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from done. A reader that is
        // gone shows up as an error here because Run ignores SIGPIPE; otherwise the signal would
        // end the simulator.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// User plus system time. The microseconds are added before dividing, so 1.7 s and 0.6 s become 1 +
// 1300000 / 1e6 = 2.3.
double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One call of the operator API.
struct AdminCall {
    std::string method;
    std::string path;
    Json body;
};

std::string SelfPath() {
    std::error_code ec;
    const auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("prizewheel") : p.string();
}

// Runs one simulation from start to end. Run prepares the folder, the backend and the fleet, then
// goes day by day: playtime is posted, RunSlot plays each slot through the worker processes,
// SettlePayouts pays what was asked for, WriteDayFile records the day, and players with too many
// dry days leave. At the end ReadAccounts compares the backend's books with what the sessions
// printed. Workers outlive slots and days and stop at the end, or earlier after a failure. One
// thread changes this state; the threads of AdminAll only read the address and the token.
class Simulation {
  public:
    explicit Simulation(SimulateOptions opt) : opt_(std::move(opt)) {}

    int Run();

  private:
    void PrepareOutput();
    void LoadProfile();
    void StartBackend();
    void StopBackend();
    void WritePlayerSettings(Json settings);
    Json Admin(const std::string& method, const std::string& path, const Json& body = nullptr);
    std::vector<Json> AdminAll(const std::vector<AdminCall>& calls);
    void DetectPlayFeatures();
    void SetClock(DateTime target);
    void RunSlot(int day, int slot, DayStats& stats);
    bool StartWorker(Worker& w);
    bool Hand(Worker& w, Player& p, int day, int slot);
    // Its exit status as waitpid gives it; -1 when none was running.
    int StopWorker(Worker& w);
    void StopWorkers();
    std::vector<std::string> PlayArgs(const Player& p, int day, int slot) const;
    void Progress(int day);
    void SettlePayouts(int day, std::vector<DayStats>& days);
    void WriteDayFile(int day) const;
    std::int64_t ReadAccounts(std::vector<DayStats>& days, std::vector<MoneyBreach>& breaches);
    void PrintTiming(std::int64_t playerDays, double wall, bool balanced) const;

    SimulateOptions opt_;
    SimulationProfile profile_;
    std::string self_;
    std::string adminToken_;
    std::string playerSettings_;
    std::unique_ptr<httplib::Client> admin_;
    std::string url_;
    pid_t server_ = -1;
    std::vector<Player> players_;
    PlayFeatures features_;
    DateTime start_;
    std::int64_t sessionsDone_ = 0, sessionsPlanned_ = 0;
    std::vector<std::string> failures_;
    // Filled in when a process has been waited for, so both are complete only after StopWorkers
    // and StopBackend.
    double sessionsCpu_ = 0, backendCpu_ = 0;
    // The largest worker of each day, in kB: a worker's memory, day by day.
    std::vector<long> sessionRssKb_;
    long backendRssKb_ = 0;
    std::vector<long> selfRssKb_;  // the simulator's own peak at the end of each day
    std::vector<Worker> workers_;
};

void Simulation::PrepareOutput() {
    const fs::path out(opt_.out);
    std::error_code ec;
    // Guards against emptying a folder that belongs to something else: one with content is
    // accepted only when it holds summary.json or players, as an earlier run leaves it. A missing
    // or empty folder passes.
    if (fs::exists(out) && !fs::is_empty(out, ec) && !fs::exists(out / "summary.json") &&
        !fs::exists(out / "players")) {
        Fail("-o: " + out.string() + " holds files of something else; give an empty folder");
    }
    // A previous run's players and backend go; their accounts would mix with this run's.
    for (const char* name :
         {"players", "logs", "days", "backend.db", "backend.db-wal", "backend.db-shm"}) {
        fs::remove_all(out / name, ec);
    }
    fs::create_directories(out / "players", ec);
    fs::create_directories(out / "logs", ec);
    fs::create_directories(out / "days", ec);
    if (ec) {
        Fail("-o: cannot create " + out.string() + ": " + ec.message());
    }
}

void Simulation::LoadProfile() {
    std::string text = kDefaultProfile;
    if (!opt_.profile.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(opt_.profile, ec)) {
            Fail("--profile: " + opt_.profile + " is not a file");
        }
        std::ifstream in(opt_.profile);
        if (!in) {
            Fail("--profile: cannot read " + opt_.profile);
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string why;
    auto profile = ParseProfile(text, &why);
    if (!profile) {
        Fail("--profile: " + opt_.profile + ": " + why);
    }
    profile_ = std::move(*profile);
}

// Sets adminToken_, playerSettings_ and url_, on which the operator calls and the players'
// arguments depend. The token is required with --backend too, since the simulator sets the clock,
// books playtime and settles payouts there. A backend started here prints its address as its first
// line, which is read from a pipe.
void Simulation::StartBackend() {
    std::ifstream in(opt_.settingsPath);
    const Json settings = Json::parse(in, nullptr, false);
    if (!settings.is_object() || !settings.value("serverAdminToken", "").size()) {
        Fail("--settings: " + opt_.settingsPath + " has no \"serverAdminToken\"");
    }
    adminToken_ = settings["serverAdminToken"].get<std::string>();
    WritePlayerSettings(settings);
    if (!opt_.backend.empty()) {
        url_ = opt_.backend;
        return;
    }
    const std::string db = opt_.db.empty() ? (fs::path(opt_.out) / "backend.db").string() : opt_.db;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        Fail("simulate: no pipe for the backend");
    }
    server_ = Spawn({opt_.server, "--port", "0", "--db", db, "--settings", opt_.settingsPath,
                     "--access-log", "/dev/null"},
                    pipeFds[1], (fs::path(opt_.out) / "logs" / "backend.err").string());
    // Our copy of the write end has to go, or read would never report the end of output if the
    // backend exits before printing its address.
    close(pipeFds[1]);
    if (server_ < 0) {
        close(pipeFds[0]);
        Fail("simulate: cannot start the backend " + opt_.server);
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls in steps of 200 ms so the 30 second limit is noticed even when the backend prints
    // nothing. The address may come in pieces, hence the wait for a line break.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    // A line cut short by the time limit or by the backend's exit has no line break and counts as
    // a failed start, even if it begins like an address.
    if (line.rfind("http", 0) != 0 || line.find('\n') == std::string::npos) {
        StopBackend();
        Fail("simulate: the backend did not start; see " +
             (fs::path(opt_.out) / "logs" / "backend.err").string());
    }
    url_ = line.substr(0, line.find('\n'));
}

// The players get the game's keys only. Without the operator's token a session does not ask
// the backend for its ledger-wide totals at the end, a scan that grows with the fleet's ledger;
// the simulator books the offerwall itself and checks the money once at the end.
void Simulation::WritePlayerSettings(Json settings) {
    // settings is a copy, so the caller's object stays as it was. The folder written to is made by
    // PrepareOutput, which must have run.
    settings.erase("serverAdminToken");
    settings.erase("serverTokenSecret");
    playerSettings_ = (fs::absolute(opt_.out) / "players" / "settings.json").string();
    const int fd = open(playerSettings_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string text = settings.dump(2);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0) {
            close(fd);
        }
        Fail("-o: cannot write " + playerSettings_);
    }
    close(fd);
}

// Can be called more than once: with no child of our own, as under --backend, it merely drops the
// client. wait4 is used because it also gives the child's CPU time and peak memory.
void Simulation::StopBackend() {
    admin_.reset();
    if (server_ > 0) {
        kill(server_, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(server_, &status, 0, &usage);
        backendCpu_ += CpuSeconds(usage);
        backendRssKb_ = usage.ru_maxrss;
        server_ = -1;
    }
}

// A missing answer and any status but 200 become exceptions, which reach the catch in Run and end
// the run. A 200 whose body is not JSON gives a discarded value, on which a later value() call
// throws in turn.
Json CallAdmin(httplib::Client& client, const std::string& token, const AdminCall& call) {
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    const std::string path = "/admin/v1" + call.path;
    const std::string body = call.body.is_null() ? "{}" : call.body.dump();
    httplib::Result res = call.method == "GET" ? client.Get(path, headers)
                          : call.method == "PUT"
                              ? client.Put(path, headers, body, "application/json")
                              : client.Post(path, headers, body, "application/json");
    if (!res) {
        throw std::runtime_error("the backend does not answer " + call.path);
    }
    Json answer = Json::parse(res->body, nullptr, false);
    if (res->status != 200) {
        throw std::runtime_error("the backend answered " + std::to_string(res->status) + " to " +
                                 call.path + ": " + res->body);
    }
    return answer;
}

std::unique_ptr<httplib::Client> AdminClient(const std::string& url) {
    // Kept alive: a large fleet makes thousands of calls.
    auto client = std::make_unique<httplib::Client>(url);
    client->set_read_timeout(60);
    client->set_keep_alive(true);
    return client;
}

Json Simulation::Admin(const std::string& method, const std::string& path, const Json& body) {
    if (!admin_) {
        admin_ = AdminClient(url_);
    }
    return CallAdmin(*admin_, adminToken_, {method, path, body});
}

// The calls of a whole fleet at once, on a few connections; the answers in the calls' order.
std::vector<Json> Simulation::AdminAll(const std::vector<AdminCall>& calls) {
    std::vector<Json> answers(calls.size());
    // No more threads than calls and at most 8: 3 calls with 16 jobs make 3 threads, and an empty
    // list makes none and gives an empty result.
    const std::size_t workers =
        std::min<std::size_t>(calls.size(), static_cast<std::size_t>(std::clamp(opt_.jobs, 1, 8)));
    std::atomic<std::size_t> next{0};
    std::mutex failedMutex;
    std::string failed;
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            auto client = AdminClient(url_);
            for (std::size_t i = next++; i < calls.size(); i = next++) {
                try {
                    answers[i] = CallAdmin(*client, adminToken_, calls[i]);
                } catch (const std::exception& e) {
                    // An exception must not leave a thread, as that would end the process. The
                    // message is kept for the caller and the counter pushed to the end, so the
                    // others finish the call in hand and take no more. Calls already made keep
                    // their effect although AdminAll throws.
                    const std::lock_guard lock(failedMutex);
                    failed = e.what();
                    next = calls.size();
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    if (!failed.empty()) {
        throw std::runtime_error(failed);
    }
    return answers;
}

// Whether a help text lists `name` as an option of its own (not as the start of a longer one).
bool HasOption(const std::string& help, const std::string& name) {
    // For "--claim" the text "--claims" fails at the letter after it and "--claim-x" at the dash;
    // the search then moves on, as the option may still stand further down.
    for (auto at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool startsWord = at == 0 || help[at - 1] == ' ' || help[at - 1] == ',';
        const bool endsWord =
            end == help.size() ||
            (!std::isalnum(static_cast<unsigned char>(help[end])) && help[end] != '-');
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// Asks the program for its own help text and looks the options up there. Without a pipe both flags
// stay false and the players run without those options.
void Simulation::DetectPlayFeatures() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t pid = Spawn({self_, "play", "--help"}, pipeFds[1], "/dev/null");
    close(pipeFds[1]);
    std::string help;
    char buffer[4096];
    ssize_t n = 0;
    // Reads to the end before waiting: a child with more text than the pipe holds would block on
    // writing and never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        help.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    features_.ads = HasOption(help, "--ads");
    features_.claims = HasOption(help, "--claim");
}

// The backend's clock is the game's clock; every slot of every day moves it to that moment.
void Simulation::SetClock(DateTime target) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    const std::int64_t targetSeconds =
        static_cast<std::int64_t>((target - DateTime::UnixEpoch()).TotalSeconds());
    // Sends an offset, not a time: with the real clock at 1000 and a target of 4600 it is 3600.
    // The real clock keeps moving while sessions play, so the offset is worked out anew for each
    // slot with sessions.
    Admin("PUT", "/settings", Json{{"clockOffsetSeconds", targetSeconds - nowSeconds}});
}

// What the seed decides for a player's session in a slot.
std::uint64_t SessionDraw(const Player& p, int day, int slot) {
    // Day and slot become one number that no other pair shares while there are at most 16 slots:
    // day 2, slot 3 gives 35. The result depends on nothing else but the player's seed, so
    // SessionSpins and PlayArgs can each ask for it and agree.
    return Mix(p.seed ^ Mix(static_cast<std::uint64_t>(day * 16 + slot)));
}

// The spins a player means to play in a session.
int SessionSpins(const Player& p, int day, int slot) {
    const PlayerKind& k = *p.kind;
    // With 5 to 20 spins the remainder by 16 is 0 to 15, giving 5 to 20 with both ends included.
    // spinsMax must not be below spinsMin, or the divisor could be 0.
    return k.spinsMin + static_cast<int>(SessionDraw(p, day, slot) %
                                         static_cast<std::uint64_t>(k.spinsMax - k.spinsMin + 1));
}

// The spin count, the seed and the start time follow from the player, the day and the slot; the
// folders, the backend's address and the optional features come from the set-up in Run, which must
// be complete by now.
std::vector<std::string> Simulation::PlayArgs(const Player& p, int day, int slot) const {
    const PlayerKind& k = *p.kind;
    const std::uint64_t draw = SessionDraw(p, day, slot);
    const int spins = SessionSpins(p, day, slot);
    // The same moment RunSlot gives the backend's clock; if the two formulas parted, game and
    // backend would disagree on the time.
    const DateTime at = start_.AddDays(day).AddSeconds(kSlotHours[slot] * 3600.0);
    std::vector<std::string> args{"play",
                                  "--backend",
                                  url_,
                                  "--spins",
                                  std::to_string(spins),
                                  "--seed",
                                  std::to_string(Mix(draw)),
                                  "--start",
                                  at.ToIso8601Short(),
                                  "--save-dir",
                                  p.saveDir,
                                  "--data",
                                  opt_.dataDir,
                                  "--settings",
                                  playerSettings_};
    // Out of cards, a player puts the phone away until a later session.
    args.emplace_back("--leave-on-cooldown");
    if (k.autoSpin) {
        args.emplace_back("--auto");
    }
    if (k.ads && features_.ads) {
        // Every offer accepted and every video watched to the end.
        args.insert(args.end(), {"--ads", "watch"});
    }
    if (k.claims && features_.claims) {
        args.emplace_back("--claim");
    }
    return args;
}

// Whether a player with `sessions` sessions a day plays in `slot` on `day`.
bool PlaysIn(const Player& p, int day, int slot) {
    const PlayerKind& k = *p.kind;
    // One draw per player and day, not per slot, so that the calls for all slots of a day agree on
    // the number of sessions and on the shift.
    const std::uint64_t draw = Mix(p.seed ^ Mix(0x5e55 + static_cast<std::uint64_t>(day)));
    const int sessions =
        k.sessionsMin +
        static_cast<int>(draw % static_cast<std::uint64_t>(k.sessionsMax - k.sessionsMin + 1));
    // The sessions spread evenly over the slots, the first one shifted per player and day.
    if (sessions <= 0) {
        return false;
    }
    const int shift = static_cast<int>((draw >> 20) % kSlots);
    for (int s = 0; s < sessions; ++s) {
        // Two sessions with shift 1 take offsets 0 and 1 * 6 / 2 = 3, thus slots 1 and 4; four
        // take offsets 0, 1, 3 and 4. Up to six sessions land in different slots; beyond that
        // slots coincide, so a player has at most one session per slot.
        if ((shift + s * kSlots / sessions) % kSlots == slot) {
            return true;
        }
    }
    return false;
}

// Redraws one line on stderr by returning to its start. The plan includes sessions of players who
// later leave, so the bar may end short of full; it cannot pass full, and the count of dots never
// turns negative.
void Simulation::Progress(int day) {
    const int width = 30;
    const double share = sessionsPlanned_ > 0 ? static_cast<double>(sessionsDone_) /
                                                    static_cast<double>(sessionsPlanned_)
                                              : 0;
    // 15 of 60 sessions: 0.25 * 30 = 7.5, cut to 7 marks and 23 dots.
    const int filled = static_cast<int>(share * width);
    std::fprintf(stderr, "\rsimulate [%s%s] day %d/%d, %lld sessions",
                 std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(),
                 day + 1, opt_.days, static_cast<long long>(sessionsDone_));
    std::fflush(stderr);
}

// Keeps the read end of the worker's output and the write end of its input. O_CLOEXEC matters:
// without it a worker started later would inherit this one's input end, and closing w.in would no
// longer signal the end of input. Each failure closes what was opened and leaves w.pid at -1.
bool Simulation::StartWorker(Worker& w) {
    int outFds[2];
    int inFds[2];
    if (pipe2(outFds, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(inFds, O_CLOEXEC) != 0) {
        close(outFds[0]);
        close(outFds[1]);
        return false;
    }
    w.pid = Spawn({self_, "play-worker"}, outFds[1],
                  (fs::path(opt_.out) / "logs" / "workers.err").string(), inFds[0]);
    close(outFds[1]);
    close(inFds[0]);
    if (w.pid < 0) {
        close(outFds[0]);
        close(inFds[1]);
        return false;
    }
    w.out = outFds[0];
    w.in = inFds[1];
    w.pending.clear();
    w.peakKb = 0;
    return true;
}

// Gives a free worker its next session, starting the process first if none runs. False means the
// worker was gone when written to; it has then been stopped and w.player is still unset. A process
// that cannot be started throws and ends the run.
bool Simulation::Hand(Worker& w, Player& p, int day, int slot) {
    if (w.pid < 0 && !StartWorker(w)) {
        throw std::runtime_error("cannot start " + self_ + " play-worker");
    }
    // dump escapes line breaks inside strings, so a request is exactly one line and the break
    // added below marks its end.
    const Json request{
        {"args", PlayArgs(p, day, slot)},
        {"stderr",
         (fs::path(opt_.out) / "logs" / ("p" + std::to_string(p.index) + ".err")).string()}};
    if (!WriteAll(w.in, request.dump() + "\n")) {
        StopWorker(w);
        return false;
    }
    w.player = &p;
    return true;
}

int Simulation::StopWorker(Worker& w) {
    if (w.pid < 0) {
        return -1;
    }
    // Nothing is signalled: the worker is expected to leave once its input ends, so the pipes are
    // closed before the wait, which would otherwise block.
    close(w.in);
    close(w.out);
    int status = 0;
    rusage usage{};
    wait4(w.pid, &status, 0, &usage);
    sessionsCpu_ += CpuSeconds(usage);
    // player and peakKb are left alone, because RunSlot still reads them after a stop.
    w.pid = -1;
    w.in = w.out = -1;
    w.pending.clear();
    return status;
}

void Simulation::StopWorkers() {
    for (Worker& w : workers_) {
        StopWorker(w);
    }
}

// Plays the sessions that fall in this slot and returns when the last has ended. Free workers get
// players from a queue; the loop then polls the busy ones, gathers their output and books each
// session as it ends. A failed session does not stop the slot: what was read of it still counts,
// and a message goes to failures_.
void Simulation::RunSlot(int day, int slot, DayStats& stats) {
    std::vector<std::pair<int, Player*>> bySpins;
    for (auto& p : players_) {
        if (p.active && PlaysIn(p, day, slot)) {
            bySpins.emplace_back(SessionSpins(p, day, slot), &p);
        }
    }
    if (bySpins.empty()) {
        return;
    }
    // The longest sessions first, so the slot does not end with one long session running
    // while the other workers wait for the next slot.
    std::stable_sort(bySpins.begin(), bySpins.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Player*> queue;
    for (const auto& [spins, p] : bySpins) {
        queue.push_back(p);
    }
    // Before the first session is handed out, since the sessions play against this clock.
    SetClock(start_.AddDays(day).AddSeconds(kSlotHours[slot] * 3600.0));
    const std::size_t jobs = static_cast<std::size_t>(opt_.jobs);
    if (workers_.size() < jobs) {
        workers_.resize(jobs);
    }
    std::size_t next = 0;
    std::size_t busy = 0;
    std::vector<std::pair<int, SessionResult>> results;
    // Books the end of the session w was playing, good or bad, and frees the worker. w.player has
    // to be set on entry.
    const auto ended = [&](Worker& w, std::string out, bool ok, std::string why = {}) {
        Player* p = std::exchange(w.player, nullptr);
        --busy;
        if (sessionRssKb_.size() <= static_cast<std::size_t>(day)) {
            sessionRssKb_.resize(static_cast<std::size_t>(day) + 1, 0);
        }
        sessionRssKb_[static_cast<std::size_t>(day)] =
            std::max(sessionRssKb_[static_cast<std::size_t>(day)], w.peakKb);
        SessionResult r = ReadSession(out);
        // Both signs are needed: the worker's own status and the end line in the output, without
        // which the session broke off.
        if (!ok || !r.ended) {
            failures_.push_back("player " + std::to_string(p->index) + " day " +
                                std::to_string(day + 1) + ": play failed (see logs/p" +
                                std::to_string(p->index) + ".err" + why + ")");
        }
        results.emplace_back(p->index, std::move(r));
        ++sessionsDone_;
        Progress(day);
    };
    // Runs until the queue is used up and nobody is playing. busy goes up with each hand-out and
    // down in ended; the two must stay paired or the loop would not finish.
    while (next < queue.size() || busy > 0) {
        for (Worker& w : workers_) {
            if (next >= queue.size()) {
                break;
            }
            if (w.player == nullptr) {
                Player* p = queue[next++];
                ++busy;
                if (!Hand(w, *p, day, slot)) {
                    // Hand sets the player on success only, and ended needs it. The worker is free
                    // again afterwards and gets a new process with its next player.
                    w.player = p;
                    ended(w, {}, false);
                }
            }
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        for (Worker& w : workers_) {
            if (w.player != nullptr) {
                fds.push_back({w.out, POLLIN, 0});
                polled.push_back(&w);
            }
        }
        // No descriptors are left when every hand-out of this pass failed; the loop then turns to
        // the rest of the queue.
        if (fds.empty() || poll(fds.data(), fds.size(), 1000) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Worker& w = *polled[i];
            char buffer[65536];
            const ssize_t n = read(w.out, buffer, sizeof buffer);
            if (n > 0) {
                w.pending.append(buffer, static_cast<std::size_t>(n));
                // Read while the process is alive, because its entry under /proc is gone after the
                // wait in StopWorker.
                w.peakKb = std::max(w.peakKb, PeakRssKb(w.pid));
                // The worker's line closes the session's output.
                static constexpr std::string_view kEnd = "{\"event\":\"worker\",\"status\":";
                // A read may end in the middle of the closing line, so the session counts as over
                // only when the marker stands at the start of a line and a line break follows it.
                // Otherwise the text stays in pending and grows with the next read.
                std::size_t at = w.pending.rfind(kEnd);
                if (at == std::string::npos || (at > 0 && w.pending[at - 1] != '\n') ||
                    w.pending.find('\n', at) == std::string::npos) {
                    continue;
                }
                // The two characters after the marker decide: "0}" is success, while "1}" or "10"
                // is not.
                const bool ok = w.pending.compare(at + kEnd.size(), 2, "0}") == 0;
                std::string out = w.pending.substr(0, at);
                w.pending.clear();
                if (!ok) {
                    StopWorker(w);  // it stops after a failed session
                }
                ended(w, std::move(out), ok);
                continue;
            }
            // Gone in the middle of a session.
            std::string out = std::move(w.pending);
            // No data on a ready pipe means the process has gone; waiting for it tells whether a
            // signal ended it. Lines read so far are still counted.
            const int status = StopWorker(w);
            ended(w, std::move(out), false,
                  status >= 0 && WIFSIGNALED(status)
                      ? "; its worker was ended by signal " + std::to_string(WTERMSIG(status))
                      : "");
        }
    }
    // In player order, so the sums do not depend on which session ended first.
    std::sort(results.begin(), results.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, r] : results) {
        Player& p = players_[static_cast<std::size_t>(index)];
        stats.cards += r.spins;
        stats.spins += r.spins;
        stats.coinsEarned += r.coinsEarned;
        stats.coinsSpent += r.coinsSpent;
        stats.levelups += r.levelups;
        stats.superWins += r.superWins;
        p.superWinToday = p.superWinToday || r.superWins > 0;
        ++p.sessionsToday;
        p.spinsToday += r.spins;
        p.coinsToday += r.coinsEarned;
        p.superWinsToday += r.superWins;
        p.payoutsShown += r.payouts;
        p.claimsToday += r.claims;
        // A session without a tier must not reset the one known from before.
        if (r.tier >= 0) {
            p.tier = r.tier;
        }
        // A session that broke off has no account name; the known one stays, or the player's
        // payouts and ledger would no longer be read.
        if (!r.userId.empty()) {
            p.userId = r.userId;
        }
    }
}

// The simulator is the payout provider too: what players requested today is paid at its end.
void Simulation::SettlePayouts(int day, std::vector<DayStats>& days) {
    // Only a player whose game tried a claim today can have asked for a payout today.
    std::vector<AdminCall> reads;
    for (const auto& p : players_) {
        if (!p.userId.empty() && p.claimsToday > 0) {
            reads.push_back({"GET", "/users/" + p.userId, nullptr});
        }
    }
    std::vector<AdminCall> pays;
    std::vector<double> amounts;
    DayStats& today = days[static_cast<std::size_t>(day)];
    // A few dozen accounts at a time: their ledgers grow with the days.
    constexpr std::size_t kBatch = 64;
    for (std::size_t from = 0; from < reads.size(); from += kBatch) {
        const auto first = reads.begin() + static_cast<std::ptrdiff_t>(from);
        const std::vector<AdminCall> batch(
            first, first + static_cast<std::ptrdiff_t>(std::min(kBatch, reads.size() - from)));
        for (const Json& account : AdminAll(batch)) {
            for (const Json& payout : account.value("payouts", Json::array())) {
                // Only pending ones, so a payout settled on an earlier day is not paid a second
                // time.
                if (payout.value("status", "") == "pending") {
                    pays.push_back({"POST", "/payouts/" + payout.value("id", "") + "/status",
                                    Json{{"status", "paid"}}});
                    amounts.push_back(payout.value("amount", 0.0));
                }
            }
        }
    }
    // Paid only after all accounts are read. If a call fails AdminAll throws, and the day's
    // figures below stay untouched.
    AdminAll(pays);
    for (const double amount : amounts) {
        today.payoutsPaid += amount;
        ++today.payoutsPaidCount;
    }
}

// The backend's view of every account: the vouchers and payouts by day, and the money check.
// Returns the vouchers credited.
std::int64_t Simulation::ReadAccounts(std::vector<DayStats>& days,
                                      std::vector<MoneyBreach>& breaches) {
    const auto dayOf = [&](const Json& entry) {
        const auto at = DateTime::ParseIso8601(entry.value("createdAt", ""));
        // Whole days from start_, which is a midnight: an entry of any hour on the third day gives
        // 2.0 and so index 2. An unreadable time counts as the first day, and the clamp keeps
        // entries from outside the run within the days vector.
        const int d = at ? static_cast<int>((at->Date() - start_).TotalSeconds() / 86400.0) : 0;
        return static_cast<std::size_t>(std::clamp(d, 0, opt_.days - 1));
    };
    std::vector<const Player*> known;
    for (const auto& p : players_) {
        if (!p.userId.empty()) {
            known.push_back(&p);
        }
    }
    std::int64_t credited = 0;
    // A few dozen accounts at a time: a long run's ledgers need not all be held at once.
    constexpr std::size_t kBatch = 64;
    for (std::size_t from = 0; from < known.size(); from += kBatch) {
        const std::size_t to = std::min(known.size(), from + kBatch);
        std::vector<AdminCall> reads;
        for (std::size_t i = from; i < to; ++i) {
            reads.push_back({"GET", "/users/" + known[i]->userId, nullptr});
        }
        // Answers keep the order of the calls, so accounts[i - from] belongs to known[i].
        const std::vector<Json> accounts = AdminAll(reads);
        for (std::size_t i = from; i < to; ++i) {
            const Json& account = accounts[i - from];
            const Player& player = *known[i];
            for (const Json& e : account.value("ledger", Json::array())) {
                const std::string kind = e.value("kind", "");
                DayStats& day = days[dayOf(e)];
                if (std::find(VoucherSources().begin(), VoucherSources().end(), kind) !=
                    VoucherSources().end()) {
                    day.vouchers[kind] += e.value("amount", 0);
                    credited += e.value("amount", std::int64_t{0});
                }
                if (kind == "impression") {
                    ++day.adsWatched;
                }
            }
            const Json payouts = account.value("payouts", Json::array());
            for (const Json& payout : payouts) {
                DayStats& day = days[dayOf(payout)];
                day.payoutsRequested += payout.value("amount", 0.0);
                ++day.payoutsRequestedCount;
            }
            for (auto& b : CheckAccount(account)) {
                breaches.push_back(std::move(b));
            }
            // What the game told the player must be what the backend booked.
            if (static_cast<std::int64_t>(payouts.size()) != player.payoutsShown) {
                breaches.push_back({player.userId,
                                    "the game showed " + std::to_string(player.payoutsShown) +
                                        " payouts made, the backend holds " +
                                        std::to_string(payouts.size()),
                                    payouts});
            }
        }
    }
    return credited;
}

// One row per player: who played how much that day (written as the day ends).
void Simulation::WriteDayFile(int day) const {
    char name[32];
    std::snprintf(name, sizeof name, "day-%03d.csv", day + 1);
    std::ofstream out(fs::path(opt_.out) / "days" / name);
    out << "player,kind,active,sessions,spins,coins_earned,super_wins,tier\n";
    for (const auto& p : players_) {
        char coins[32];
        std::snprintf(coins, sizeof coins, "%.2f", p.coinsToday);
        // active is still today's value, since Run lets players leave only after this file is
        // written.
        out << p.index << ',' << p.kind->name << ',' << (p.active ? 1 : 0) << ',' << p.sessionsToday
            << ',' << p.spinsToday << ',' << coins << ',' << p.superWinsToday << ',' << p.tier
            << '\n';
    }
}

// Bad options end in Fail before the first session. From the first day on, errors arrive as
// exceptions and are caught, so that the workers and the backend are still stopped before the
// return.
int Simulation::Run() {
    self_ = SelfPath();
    // A worker that dies turns our next request to it into a failed session, not our end.
    signal(SIGPIPE, SIG_IGN);
    if (opt_.server.empty()) {
        // The one built with this program, else one next to it (an installed pair).
        opt_.server = PW_DEFAULT_SERVER;
        if (!fs::exists(opt_.server)) {
            opt_.server = (fs::path(self_).parent_path() / "prizewheel-server").string();
        }
    }
    if (opt_.jobs <= 0) {
        // hardware_concurrency may be 0 when the count is unknown; max then gives one worker.
        opt_.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    const auto start = DateTime::ParseIso8601(opt_.start);
    if (!start) {
        Fail("--start: not an ISO 8601 moment: " + opt_.start);
    }
    // The time of day is dropped, because slot hours are added to midnight.
    start_ = start->Date();
    LoadProfile();
    // Profile and tables are checked before PrepareOutput, so a mistake in either does not cost
    // the results of the previous run.
    if (const std::string problem = TablesFolderProblem(opt_.dataDir); !problem.empty()) {
        Fail("--data: " + problem);
    }
    PrepareOutput();
    opt_.dataDir = fs::absolute(opt_.dataDir).string();
    opt_.settingsPath = fs::absolute(opt_.settingsPath).string();
    StartBackend();
    DetectPlayFeatures();

    // Kinds by share, drawn per player from the seed.
    double shares = 0;
    for (const auto& k : profile_.kinds) {
        shares += k.share;
    }
    // One generator feeds all players in index order, a seed and a kind each. Swapping these two
    // draws or adding one gives another fleet for the same seed. A larger fleet begins with the
    // same players as a smaller one.
    std::mt19937_64 rng(opt_.seed);
    players_.resize(static_cast<std::size_t>(opt_.players));
    for (int i = 0; i < opt_.players; ++i) {
        Player& p = players_[static_cast<std::size_t>(i)];
        p.index = i;
        p.seed = rng();
        double draw = std::uniform_real_distribution<double>(0, shares)(rng);
        // Stands when rounding in the subtractions leaves the draw at or above the last share. The
        // list must not be empty.
        p.kind = &profile_.kinds.back();
        for (const auto& k : profile_.kinds) {
            // With shares 0.5, 0.35 and 0.15 a draw of 0.7 fails against 0.5, becomes 0.2, and
            // picks the second kind. The shares need not add up to 1, as the draw runs up to their
            // sum.
            if (draw < k.share) {
                p.kind = &k;
                break;
            }
            draw -= k.share;
        }
        p.saveDir = (fs::absolute(opt_.out) / "players" / ("p" + std::to_string(i))).string();
        fs::create_directories(p.saveDir);
        // The device id names the player; made from the seed, the same fleet is the same
        // accounts on every run.
        char id[33];
        // Two halves of 16 hex digits, the first common to the fleet and the second the player's
        // own; with the closing null they fill the 33 bytes.
        std::snprintf(id, sizeof id, "%016llx%016llx",
                      static_cast<unsigned long long>(Mix(opt_.seed)),
                      static_cast<unsigned long long>(Mix(p.seed + static_cast<std::uint64_t>(i))));
        std::ofstream(fs::path(p.saveDir) / "device_id") << id << '\n';
    }
    for (int d = 0; d < opt_.days; ++d) {
        for (const auto& p : players_) {
            for (int s = 0; s < kSlots; ++s) {
                sessionsPlanned_ += PlaysIn(p, d, s) ? 1 : 0;
            }
        }
    }

    std::vector<DayStats> days(static_cast<std::size_t>(opt_.days));
    const auto wallStart = std::chrono::steady_clock::now();
    int status = 0;
    // Set once the report is written and called after the children have stopped, since their CPU
    // time is known only then. It stays empty when the run breaks off.
    std::function<void()> timing;
    try {
        for (int d = 0; d < opt_.days; ++d) {
            DayStats& stats = days[static_cast<std::size_t>(d)];
            std::vector<AdminCall> playtime;
            for (auto& p : players_) {
                p.superWinToday = false;
                p.sessionsToday = 0;
                p.spinsToday = 0;
                p.coinsToday = 0;
                p.superWinsToday = 0;
                p.claimsToday = 0;
                // What the offerwall provider reports for yesterday's play shows up today.
                if (p.active && p.kind->offerwallUnits > 0 && !p.userId.empty()) {
                    // The account name comes from a finished session, so nobody gets an entry
                    // before the second day.
                    playtime.push_back({"POST", "/users/" + p.userId + "/playtime",
                                        Json{{"amount", p.kind->offerwallUnits}}});
                }
            }
            AdminAll(playtime);
            int active = 0;
            for (const auto& p : players_) {
                active += p.active ? 1 : 0;
            }
            stats.playersActive = active;
            for (int s = 0; s < kSlots; ++s) {
                RunSlot(d, s, stats);
            }
            SettlePayouts(d, days);
            WriteDayFile(d);
            rusage self{};
            getrusage(RUSAGE_SELF, &self);
            // ru_maxrss is the peak so far, in kB on Linux, so the list never falls; a steady rise
            // shows memory growing with the days.
            selfRssKb_.push_back(self.ru_maxrss);
            for (auto& p : players_) {
                if (!p.active) {
                    continue;
                }
                ++stats.tiers[p.tier];
                // With churnAfterDryDays 4, four days in a row without a super win bring dryDays
                // to 4 and the player plays no more from the next day. One super win starts the
                // count again, and 0 in the profile means the player never leaves.
                p.dryDays = p.superWinToday ? 0 : p.dryDays + 1;
                if (p.kind->churnAfterDryDays > 0 && p.dryDays >= p.kind->churnAfterDryDays) {
                    p.active = false;
                }
            }
        }
        std::fputc('\n', stderr);

        std::vector<MoneyBreach> breaches;
        const std::int64_t credited = ReadAccounts(days, breaches);
        const Json totals = Admin("GET", "/totals");
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::int64_t playerDays = 0;
        for (const auto& d : days) {
            playerDays += d.playersActive;
        }

        // The report holds only what the seed decides; timings go to standard error.
        Json summary{{"players", opt_.players},
                     {"days", opt_.days},
                     {"seed", opt_.seed},
                     {"playerDays", playerDays},
                     {"credited", credited},
                     {"breaches", breaches.size()},
                     {"failedSessions", failures_.size()}};
        std::ofstream(fs::path(opt_.out) / "days.csv") << DaysCsv(days);
        std::ofstream(fs::path(opt_.out) / "report.html")
            << HtmlReport(days, opt_.players, summary);
        std::ofstream(fs::path(opt_.out) / "summary.json") << summary.dump(2) << '\n';
        // Copies playerDays, wall and the balance flag, because the call comes after this block,
        // when its variables are gone.
        timing = [this, playerDays, wall, balanced = totals.value("balanced", false)] {
            PrintTiming(playerDays, wall, balanced);
        };
        for (const auto& f : failures_) {
            std::fprintf(stderr, "simulate: %s\n", f.c_str());
        }
        for (const auto& b : breaches) {
            std::fprintf(stderr, "simulate: money breach, player %s: %s\n  %s\n", b.userId.c_str(),
                         b.what.c_str(), b.entries.dump().c_str());
        }
        if (!totals.value("balanced", false)) {
            std::fprintf(stderr, "simulate: the backend's totals do not balance: %s\n",
                         totals.dump().c_str());
        }
        // 0 needs all three: no money breach, no failed session and totals that balance. The
        // report files are written in either case.
        status = breaches.empty() && failures_.empty() && totals.value("balanced", false) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nsimulate: %s\n", e.what());
        status = 1;
    }
    // Workers go before the backend, so none is left playing against one that has stopped.
    StopWorkers();
    StopBackend();
    if (timing) {
        timing();
    }
    return status;
}

// What the run cost: the sessions, the backend (once it has stopped) and the simulator itself.
void Simulation::PrintTiming(std::int64_t playerDays, double wall, bool balanced) const {
    // RUSAGE_SELF leaves out child processes, so the three parts of the sum do not overlap.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double own = CpuSeconds(self);
    const double cpu = sessionsCpu_ + backendCpu_ + own;
    std::fprintf(stderr,
                 "simulate: %lld player-days in %.1f s wall; CPU %.1f s (sessions %.1f, backend "
                 "%.1f, simulator %.1f): %.2f player-days per CPU second; backend balanced: %s\n",
                 static_cast<long long>(playerDays), wall, cpu, sessionsCpu_, backendCpu_, own,
                 cpu > 0 ? static_cast<double>(playerDays) / cpu : 0.0, balanced ? "yes" : "no");
    // The largest worker of each day and the simulator's own peak: flat when no process's
    // memory grows with the days.
    const auto list = [](const std::vector<long>& kb) {
        std::string out;
        for (const long k : kb) {
            char mb[16];
            std::snprintf(mb, sizeof mb, " %.1f", static_cast<double>(k) / 1024.0);
            out += mb;
        }
        return out;
    };
    std::fprintf(stderr, "simulate: largest worker by day (MB):%s\n", list(sessionRssKb_).c_str());
    std::fprintf(stderr, "simulate: simulator by day (MB):%s; backend %.1f MB\n",
                 list(selfRssKb_).c_str(), static_cast<double>(backendRssKb_) / 1024.0);
}

}  // namespace

void AddSimulateCommand(CLI::App& root) {
    // Shared with the callback below: the parser writes into these fields and the callback reads
    // them after this function has returned, so a local object would be gone by then.
    auto opt = std::make_shared<SimulateOptions>();
    auto* cmd = root.add_subcommand(
        "simulate", "Play a fleet of headless players over days against one backend and report");
    cmd->add_option("--players", opt->players, "Players in the fleet")
        ->type_name("N")
        ->capture_default_str()
        ->check(WholeNumber(1, 1000000));
    cmd->add_option("--days", opt->days, "Days of virtual time")
        ->type_name("D")
        ->capture_default_str()
        ->check(WholeNumber(1, 3650));
    cmd->add_option("--profile", opt->profile,
                    "Mix of player kinds (JSON); default: the shipped mix (see README)")
        ->type_name("FILE");
    // Done before the options are declared, as capture_default_str puts the value of that moment
    // into the help.
    opt->dataDir = ProjectFile(opt->dataDir);
    opt->settingsPath = ProjectFile(opt->settingsPath);
    cmd->add_option("--data", opt->dataDir, "Folder holding the game tables")
        ->type_name("DIR")
        ->capture_default_str();
    auto* backend = cmd->add_option("--backend", opt->backend,
                                    "Play against this running backend instead of starting one")
                        ->type_name("URL");
    cmd->add_option("--db", opt->db,
                    "Database of the backend started (SQLite file or postgresql://)")
        ->type_name("URL")
        ->excludes(backend);
    cmd->add_option("--seed", opt->seed, "Seed of the fleet")
        ->type_name("S")
        ->capture_default_str()
        ->check(AnyWholeNumber());
    cmd->add_option("--jobs", opt->jobs, "Players playing at once (default: the cores)")
        ->type_name("J")
        ->check(WholeNumber(1, 1024));
    cmd->add_option("-o,--out", opt->out, "Folder of the report")
        ->type_name("DIR")
        ->capture_default_str();
    cmd->add_option("--settings", opt->settingsPath, "Settings file (the backend's keys)")
        ->type_name("FILE")
        ->capture_default_str();
    cmd->add_option("--server", opt->server, "The backend program (default: next to this one)")
        ->type_name("FILE");
    cmd->add_option("--start", opt->start, "First day of virtual time (ISO 8601)")
        ->type_name("TIME")
        ->capture_default_str();
    cmd->callback([opt] {
        Simulation sim(*opt);
        // A status other than 0 leaves through the parser's exception, which carries it as the
        // exit code.
        if (const int status = sim.Run(); status != 0) {
            throw CLI::RuntimeError(status);
        }
    });
}

}  // namespace pw::app
