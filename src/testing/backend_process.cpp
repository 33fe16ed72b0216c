/*
 * Runs the server binary as a child process for tests. The constructor writes a settings file
 * beside the database and launches the server; Launch then takes the address from the line the
 * server prints, and the HTTP helpers and GameSettings work with that address. The constructor
 * does not pass on Launch's result, so a caller has to check running() after construction.
 */
#include "testing/backend_process.h"

#include <openssl/rand.h>

#include <httplib.h>
#include <filesystem>
#include <fstream>
#include <utility>

namespace pw::testing {
namespace {

// Each byte gives two digits, high half first, so the result is twice as long as the byte count:
// 16 bytes give 32 characters.
std::string RandomHex(int bytes) {
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Reading as unsigned char keeps c >> 4 within 0 to 15; a negative char would give a negative
    // index.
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
        // The 32 digits of u are cut into groups of 8, 4, 4, 4 and 12, the usual UUID layout.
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
    // This is a copy, so the fields added below stay out of the shared secrets.
    nlohmann::json s = Secrets();
    // The real port is known only once the server runs, so GameSettings overwrites both hosts with
    // url_ later.
    s["backendHost"] = "http://127.0.0.1:1";
    s["analyticsHost"] = "http://127.0.0.1:1";
    s["analyticsAppId"] = "prizewheel-test";
    s["offerwallAppHash"] = "test";
    s["supportEmail"] = "support@prizewheel.example";
    s["legalSiteBase"] = "https://legal.prizewheel.example";
    s["makerSiteBase"] = "https://prizewheel.example";
    s["packageName"] = packageName;
    s["appVersion"] = "1.2.3";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Launch starts its reader.
    std::ofstream(settingsPath_) << s.dump(2);
    Launch();
}

BackendProcess::~BackendProcess() {
    Stop();
}

bool BackendProcess::Launch() {
    // Port 0 lets the system pick a free port, so several servers can run side by side.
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
    std::string line;
    if (!child_.Start(args, 20, &line, &error_)) {
        return false;
    }
    // rfind from position 0 tests for a prefix. On any other line the child is killed, so no
    // unusable server stays behind.
    if (line.rfind("http://", 0) != 0) {
        error_ = "the server printed no address: " + line;
        child_.Kill();
        return false;
    }
    url_ = line;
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

std::string BackendProcess::AdminToken() {
    return Secrets()["serverAdminToken"].get<std::string>();
}

nlohmann::json BackendProcess::Admin(const std::string& method, const std::string& path,
                                     const nlohmann::json& body) const {
    httplib::Client client(url_);
    client.set_read_timeout(10, 0);
    const httplib::Headers headers = {{"Authorization", "Bearer " + AdminToken()}};
    // A null body is sent as an empty string, not as the JSON text null.
    const std::string text = body.is_null() ? "" : body.dump();
    // Any method name other than GET, PUT or DELETE goes out as a POST.
    httplib::Result r =
        method == "GET"      ? client.Get("/admin/v1" + path, headers)
        : method == "PUT"    ? client.Put("/admin/v1" + path, headers, text, "application/json")
        : method == "DELETE" ? client.Delete("/admin/v1" + path, headers)
                             : client.Post("/admin/v1" + path, headers, text, "application/json");
    if (!r) {
        return nullptr;
    }
    // With exceptions off, a body that is not JSON gives a discarded value rather than null. The
    // HTTP status is not looked at.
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
    child_.Stop();
}

void BackendProcess::Kill() {
    child_.Kill();
}

// The settings file is not rewritten, so the secrets stay the same, but url_ changes: call
// GameSettings again afterwards.
bool BackendProcess::Restart() {
    Stop();
    return Launch();
}

}  // namespace pw::testing
