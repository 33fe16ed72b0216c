#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pw::server::testing {

using Json = nlohmann::ordered_json;

// The secrets of one test run, written into a settings file of its own.
struct TestSettings {
    std::string api_key;
    std::string app_token;
    std::string analytics_api_key;
    std::string analytics_app_id = "prizewheel-test";
    std::string package_name = "com.prizewheel.test";
    std::string token_secret;
    std::string admin_token;
    static TestSettings Fresh();
    void Write(const std::filesystem::path& file) const;
};

// A temporary folder removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A fresh, empty database for one test: an SQLite file in `dir`, or a new database on the
// PostgreSQL cluster named by PW_TEST_PG_URL (dropped with the object).
class TestDatabase {
  public:
    TestDatabase(const std::string& store, const std::filesystem::path& dir);
    ~TestDatabase();
    const std::string& target() const { return target_; }
    // Whether the store can be used here; PostgreSQL needs PW_TEST_PG_URL.
    static bool Available(const std::string& store);

  private:
    std::string target_;
    std::string admin_url_;
    std::string name_;
};

struct Reply {
    int status = 0;  // 0 when no answer came
    std::string text;
    Json json;  // discarded when the body is not JSON
    std::string location;
};

// prizewheel-server started as a child process on an ephemeral port, stopped with SIGTERM when
// the object goes.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& settings, const std::string& db,
                  const std::filesystem::path& log, std::vector<std::string> extra = {},
                  const std::filesystem::path& cwd = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& url() const { return url_; }
    // SIGTERM and wait; returns the exit status (-1 when it died of a signal).
    int Stop();
    // SIGKILL and wait.
    void Kill();

  private:
    pid_t pid_ = -1;
    std::string url_;
};

// Starts a server under a test's folder with its own settings and database.
struct ServerFixture {
    explicit ServerFixture(const std::string& store, std::vector<std::string> extra = {});
    TempDir dir;
    TestSettings settings = TestSettings::Fresh();
    std::filesystem::path settings_file;
    TestDatabase db;
    std::unique_ptr<ServerProcess> server;
    void Restart(std::vector<std::string> extra = {});
    std::string AccessLog() const;
};

// Speaks to the server the way the game does, or as the operator.
class Caller {
  public:
    Caller(const std::string& url, const TestSettings& settings);
    // The game's headers for `user` (none when empty).
    Reply Get(const std::string& path, const std::string& user);
    Reply Post(const std::string& path, const std::string& body, const std::string& user);
    Reply Raw(const std::string& method, const std::string& path, const std::string& body,
              const httplib::Headers& headers);
    Reply Admin(const std::string& method, const std::string& path, const std::string& body = "");
    // Creates the user through the auth service; returns the confirmed id.
    std::string CreateUser(const std::string& candidate);
    // Takes the user through the PayPal login page's approve form.
    void ApprovePaypal(const std::string& user);
    Json Totals();

  private:
    httplib::Headers GameHeaders(const std::string& user) const;
    std::string url_;
    TestSettings settings_;
    std::unique_ptr<httplib::Client> client_;
};

// "postgresql" tests need a cluster: skipped on a developer machine without one, a failure on CI.
#define PW_REQUIRE_STORE(store)                                                                  \
    do {                                                                                         \
        if (!::pw::server::testing::TestDatabase::Available(store)) {                            \
            if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") {                 \
                FAIL() << "PW_TEST_PG_URL is not set; scripts/test starts a PostgreSQL cluster"; \
            }                                                                                    \
            GTEST_SKIP() << "PW_TEST_PG_URL is not set (run through scripts/with-postgres)";     \
        }                                                                                        \
    } while (0)

}  // namespace pw::server::testing
