#include "testing/backend_process.h"

#include <openssl/rand.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

namespace pw::testing {
namespace {

std::string RandomHex(int bytes) {
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// One set of secrets per test process: the client's keys are read once per run.
const nlohmann::json& Secrets() {
    static const nlohmann::json secrets = [] {
        const std::string u = RandomHex(16);
        return nlohmann::json{
            {"apiKey", u.substr(0, 8) + "-" + u.substr(8, 4) + "-" + u.substr(12, 4) + "-" +
                           u.substr(16, 4) + "-" + u.substr(20, 12)},
            {"appToken", RandomHex(32)},
            {"analyticsApiKey", RandomHex(44)},
            {"serverTokenSecret", RandomHex(32)},
            {"serverAdminToken", RandomHex(32)},
            {"savePassphrase", RandomHex(15)},
        };
    }();
    return secrets;
}

}  // namespace

BackendProcess::BackendProcess(const std::string& dbPath, const std::string& packageName,
                               bool assignUserIds, std::string economyPath)
    : dbPath_(dbPath), economyPath_(std::move(economyPath)), assignUserIds_(assignUserIds) {
    settingsPath_ = dbPath + ".settings.json";
    nlohmann::json s = Secrets();
    s["backendHost"] = "http://127.0.0.1:1";
    s["analyticsHost"] = "http://127.0.0.1:1";
    s["analyticsAppId"] = "prizewheel-test";
    s["offerwallAppHash"] = "test";
    s["supportEmail"] = "support@prizewheel.example";
    s["legalSiteBase"] = "https://legal.prizewheel.example";
    s["makerSiteBase"] = "https://prizewheel.example";
    s["packageName"] = packageName;
    s["appVersion"] = "1.2.3";
    std::ofstream(settingsPath_) << s.dump(2);
    Launch();
}

BackendProcess::~BackendProcess() {
    Stop();
}

bool BackendProcess::Launch() {
    int out[2];
    if (pipe(out) != 0) {
        error_ = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The server goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> args = {PW_SERVER_BINARY, "--port",       "0",
                                         "--db",           dbPath_,        "--settings",
                                         settingsPath_,    "--access-log", "/dev/null"};
        if (assignUserIds_) {
            args.push_back("--assign-user-ids");
        }
        if (!economyPath_.empty()) {
            args.push_back("--economy");
            args.push_back(economyPath_);
        }
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        error_ = "fork failed";
        return false;
    }
    pid_ = pid;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto end = line.find('\n');
    if (end == std::string::npos || line.rfind("http://", 0) != 0) {
        error_ = "the server printed no address: " + line;
        Kill();
        return false;
    }
    url_ = line.substr(0, end);
    return true;
}

BuildSettings BackendProcess::GameSettings() const {
    std::ifstream in(settingsPath_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto json = nlohmann::json::parse(text);
    json["backendHost"] = url_;
    json["analyticsHost"] = url_;
    std::string error;
    auto settings = BuildSettings::Parse(json.dump(), &error);
    return settings.value_or(BuildSettings{});
}

nlohmann::json BackendProcess::Admin(const std::string& method, const std::string& path,
                                     const nlohmann::json& body) const {
    httplib::Client client(url_);
    client.set_read_timeout(10, 0);
    const httplib::Headers headers = {
        {"Authorization", "Bearer " + Secrets()["serverAdminToken"].get<std::string>()}};
    const std::string text = body.is_null() ? "" : body.dump();
    httplib::Result r =
        method == "GET"      ? client.Get("/admin/v1" + path, headers)
        : method == "PUT"    ? client.Put("/admin/v1" + path, headers, text, "application/json")
        : method == "DELETE" ? client.Delete("/admin/v1" + path, headers)
                             : client.Post("/admin/v1" + path, headers, text, "application/json");
    if (!r) {
        return nullptr;
    }
    return nlohmann::json::parse(r->body, nullptr, false);
}

std::string BackendProcess::CreateUser(const std::string& candidate,
                                       const std::string& packageName) const {
    httplib::Client client(url_);
    const httplib::Headers headers = {{"X-User-Uuid", candidate}, {"X-App-Id", packageName}};
    httplib::Result r = client.Post("/auth/v1/create", headers, "{}", "application/json");
    if (!r || r->status != 200) {
        return {};
    }
    return candidate;
}

void BackendProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

void BackendProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

bool BackendProcess::Restart() {
    Stop();
    return Launch();
}

}  // namespace pw::testing
