/*
 * Starts a server binary as a child process for tests and talks to it over HTTP. A fixture creates
 * a temporary folder, writes random secrets to a settings file in it, prepares a database and then
 * starts the process, which reports its address on standard output. A caller built from that
 * address and the same settings sends requests and turns the answers into plain replies. At
 * teardown the server ends before its database and folder go.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <pqxx/pqxx>
#include <random>
#include <stdexcept>

extern char** environ;

namespace pw::server::testing {
namespace {

std::string RandomHex(std::size_t n) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kHex[rng() % 16]);
    }
    return s;
}

// "postgresql://authority/db?query" with another database name.
std::string WithDatabase(const std::string& url, const std::string& db) {
    const auto authority = url.find("://") + 3;
    const auto slash = url.find('/', authority);
    const auto query = url.find('?', authority);
    const std::string head = url.substr(0, slash == std::string::npos ? query : slash);
    const std::string tail = query == std::string::npos ? "" : url.substr(query);
    return head + "/" + db + tail;
}

Reply ToReply(const httplib::Result& r) {
    Reply out;
    if (!r) {
        return out;
    }
    out.status = r->status;
    out.text = r->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, so a test can
    // still check status and text.
    out.json = Json::parse(r->body, nullptr, false);
    out.location = r->get_header_value("Location");
    return out;
}

}  // namespace

TestSettings TestSettings::Fresh() {
    TestSettings s;
    // The pieces form the 8-4-4-4-12 shape of a version 4 UUID: the fixed 4 opens the third group,
    // the fixed 8 the fourth.
    s.api_key = RandomHex(8) + "-" + RandomHex(4) + "-4" + RandomHex(3) + "-8" + RandomHex(3) +
                "-" + RandomHex(12);
    s.app_token = RandomHex(64);
    s.analytics_api_key = RandomHex(88);
    s.token_secret = RandomHex(64);
    s.admin_token = RandomHex(64);
    return s;
}

// The app hash and the save passphrase are drawn here and not kept in the object, so a second call
// writes a file that differs in these two.
void TestSettings::Write(const std::filesystem::path& file) const {
    Json j;
    j["backendHost"] = "http://127.0.0.1:8470";
    j["analyticsHost"] = "http://127.0.0.1:8470/analytics";
    j["analyticsAppId"] = analytics_app_id;
    j["analyticsApiKey"] = analytics_api_key;
    j["apiKey"] = api_key;
    j["appToken"] = app_token;
    j["offerwallAppHash"] = RandomHex(32);
    j["savePassphrase"] = RandomHex(30);
    j["supportEmail"] = "support@prizewheel.example";
    j["legalSiteBase"] = "https://legal.prizewheel.example";
    j["makerSiteBase"] = "https://prizewheel.example";
    j["packageName"] = package_name;
    j["appVersion"] = "1.2.3";
    j["serverTokenSecret"] = token_secret;
    j["serverAdminToken"] = admin_token;
    std::ofstream(file) << j.dump(2);
}

TempDir::TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("pw-server-test-" + RandomHex(12));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool TestDatabase::Available(const std::string& store) {
    const char* url = std::getenv("PW_TEST_PG_URL");
    return store != "postgresql" || (url && *url);
}

TestDatabase::TestDatabase(const std::string& store, const std::filesystem::path& dir) {
    // Any name but "postgresql" gets a file in the test's folder; name_ then stays empty, which
    // tells the destructor that there is nothing to drop.
    if (store != "postgresql") {
        target_ = (dir / "store.db").string();
        return;
    }
    admin_url_ = std::getenv("PW_TEST_PG_URL");
    name_ = "pw_test_" + RandomHex(16);
    pqxx::connection conn(admin_url_);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so the statement runs without
    // one.
    pqxx::nontransaction tx(conn);
    tx.exec("CREATE DATABASE " + name_);
    target_ = WithDatabase(admin_url_, name_);
}

TestDatabase::~TestDatabase() {
    if (name_.empty()) {
        return;
    }
    try {
        pqxx::connection conn(admin_url_);
        pqxx::nontransaction tx(conn);
        tx.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

ServerProcess::ServerProcess(const std::filesystem::path& settings, const std::string& db,
                             const std::filesystem::path& log, std::vector<std::string> extra,
                             const std::filesystem::path& cwd) {
    std::vector<std::string> args = {
        PW_SERVER_BINARY, "--settings", settings.string(), "--port",    "0",
        "--threads",      "6",          "--access-log",    log.string()};
    if (!db.empty()) {
        args.insert(args.end(), {"--db", db});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, so args must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    // Both ends close themselves when a program is executed; the copy that adddup2 makes as the
    // child's standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string err_file = log.string() + ".stderr";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so a relative log path is opened from the
    // parent's folder before the child changes its own.
    if (!cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its writing end, or the early death of the child would not show as
    // end of file and the loop below would wait out its time limit.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    // The first line is the address; the server prints nothing else on standard output.
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // The address may arrive in pieces, which are joined until the newline. The 30 seconds count
    // anew for each piece; a timeout, an error or end of file ends the loop early.
    while (line.find('\n') == std::string::npos) {
        if (poll(&pfd, 1, 30'000) <= 0) {
            break;
        }
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // No destructor runs for a constructor that throws, so the child is killed and reaped here.
    // Having waited for it, the parent reads a finished error file.
    if (line.find('\n') == std::string::npos) {
        Kill();
        std::ifstream in(err_file);
        throw std::runtime_error("server did not start: " +
                                 std::string(std::istreambuf_iterator<char>(in), {}));
    }
    url_ = line.substr(0, line.find('\n'));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        Stop();
    }
}

int ServerProcess::Stop() {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the process number may be given to another program; clearing it keeps a second
    // call or the destructor from signalling that one.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

ServerFixture::ServerFixture(const std::string& store, std::vector<std::string> extra)
    : settings_file(dir.path() / "settings.json"), db(store, dir.path()) {
    settings.Write(settings_file);
    Restart(std::move(extra));
}

void ServerFixture::Restart(std::vector<std::string> extra) {
    // The old server must be gone before the new one opens the same database and log; assignment
    // alone would start the new one first. The settings file is not rewritten, so the secrets
    // stay, but the port can change.
    server.reset();
    server = std::make_unique<ServerProcess>(settings_file, db.target(), dir.path() / "access.log",
                                             std::move(extra));
}

std::string ServerFixture::AccessLog() const {
    std::ifstream in(dir.path() / "access.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Caller::Caller(const std::string& url, const TestSettings& settings)
    : url_(url), settings_(settings), client_(std::make_unique<httplib::Client>(url)) {
    client_->set_keep_alive(false);
    client_->set_read_timeout(30, 0);
    client_->enable_server_certificate_verification(false);
}

httplib::Headers Caller::GameHeaders(const std::string& user) const {
    httplib::Headers h = {
        {"Accept", "application/json"},
        {"Version", "1.2.3"},
        {"X-Client-Id", settings_.package_name},
        {"X-Client-Token", settings_.app_token},
        {"X-Locale", "en"},
        {"X-Api-Key", settings_.api_key},
        {"X-App-Id", settings_.package_name},
        {"X-App-Version", "123"},
    };
    if (!user.empty()) {
        h.emplace("X-User-Id", user);
        h.emplace("X-User-Uuid", user);
    }
    return h;
}

Reply Caller::Get(const std::string& path, const std::string& user) {
    return ToReply(client_->Get(path.c_str(), GameHeaders(user)));
}

Reply Caller::Post(const std::string& path, const std::string& body, const std::string& user) {
    return ToReply(client_->Post(path.c_str(), GameHeaders(user), body, "application/json"));
}

Reply Caller::Raw(const std::string& method, const std::string& path, const std::string& body,
                  const httplib::Headers& headers) {
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    req.body = body;
    // The JSON type is only a default for a body whose headers name none, which lets ApprovePaypal
    // send a form through the same method.
    if (!body.empty() && !req.has_header("Content-Type")) {
        req.set_header("Content-Type", "application/json");
    }
    return ToReply(client_->send(req));
}

Reply Caller::Admin(const std::string& method, const std::string& path, const std::string& body) {
    return Raw(method, path, body, {{"Authorization", "Bearer " + settings_.admin_token}});
}

std::string Caller::CreateUser(const std::string& candidate) {
    const Reply r = Raw("POST", "/auth/v1/create", "{}",
                        {{"Accept", "application/json"},
                         {"X-User-Uuid", candidate},
                         {"X-App-Id", settings_.package_name},
                         {"X-App-Version", "123"},
                         {"X-Locale", "en"},
                         {"X-Device-Id", "device-1"}});
    if (r.status != 200) {
        throw std::runtime_error("create failed: " + r.text);
    }
    // The token's middle part names the confirmed user.
    const std::string token = r.json.at("accessToken");
    const auto a = token.find('.');
    const auto b = token.find('.', a + 1);
    std::string part = token.substr(a + 1, b - a - 1);
    // The part is in URL-safe Base64 without padding, while EVP_DecodeBlock expects the standard
    // alphabet in full groups of four.
    for (char& c : part) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    while (part.size() % 4 != 0) {
        part.push_back('=');
    }
    std::string decoded(part.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                  reinterpret_cast<const unsigned char*>(part.data()),
                                  static_cast<int>(part.size()));
    decoded.resize(static_cast<std::size_t>(std::max(n, 0)));
    // EVP_DecodeBlock counts padding as zero bytes: 6 characters padded to 8 give n = 6, though
    // only 4 bytes are data. JSON text does not end in a zero byte, so cutting them loses nothing.
    // A failed decode leaves an empty text, and the parse below throws.
    while (!decoded.empty() && decoded.back() == '\0') {
        decoded.pop_back();
    }
    return Json::parse(decoded).at("sub");
}

void Caller::ApprovePaypal(const std::string& user) {
    const Reply auth = Get("/payout/v1/paypal/auth", user);
    // The client does not follow the redirect, so its target can be read here. The session is
    // everything after the 8 characters of "session=", so it has to be the last parameter of the
    // address.
    const auto at = auth.location.find("session=");
    if (auth.status != 302 || at == std::string::npos) {
        throw std::runtime_error("no login page for " + user + ": " + auth.location);
    }
    const Reply done =
        Raw("POST", "/payout/v1/paypal/login/approve", "session=" + auth.location.substr(at + 8),
            {{"Content-Type", "application/x-www-form-urlencoded"}});
    if (done.location.find("status=success") == std::string::npos) {
        throw std::runtime_error("login not approved: " + done.location);
    }
}

Json Caller::Totals() {
    return Admin("GET", "/admin/v1/totals").json;
}

}  // namespace pw::server::testing
