#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "faults.h"
#include "ledger.h"
#include "settings.h"
#include "wire.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pw::server {

// The server's clock: UTC, shifted by an operator-set offset (so a test can move a whole
// deployment forward in time).
class Clock {
  public:
    std::int64_t NowMs() const {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
               offset_ms_.load();
    }
    void SetOffsetSeconds(std::int64_t s) { offset_ms_ = s * 1000; }
    std::int64_t OffsetSeconds() const { return offset_ms_.load() / 1000; }

  private:
    std::atomic<std::int64_t> offset_ms_{0};
};

// One JSON line per request: when, what, how it ended and how long it took; never a header
// value, a query string or a body.
class AccessLog {
  public:
    explicit AccessLog(std::FILE* out) : out_(out) {}
    void Write(const httplib::Request& req, const httplib::Response& res, double ms);

  private:
    std::mutex mutex_;
    std::FILE* out_;
};

struct AppConfig {
    ServerSettings settings;
    std::string economy_path;  // empty: the built-in economy
    bool assign_new_ids = false;
    std::string store_name;  // "sqlite" or "postgresql", for the health check
};

// The routes of the game's backend and event service and of the operator API.
class App {
  public:
    App(AppConfig config, Economy economy, Ledger& ledger, SqlDb& db, Clock& clock, AccessLog& log);
    void Install(httplib::Server& server);

    // Reads the economy file again; throws ApiError when it does not parse.
    void ReloadEconomy();

  private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    void Route(const httplib::Request& req, httplib::Response& res, const std::string& path);
    void Client(const httplib::Request& req, httplib::Response& res, const std::string& path);
    void Paypal(const httplib::Request& req, httplib::Response& res, const std::string& path);
    void Events(const httplib::Request& req, httplib::Response& res, const std::string& app_id);
    void Admin(const httplib::Request& req, httplib::Response& res, const std::string& path);
    void AuthCreate(const httplib::Request& req, httplib::Response& res);
    std::shared_ptr<const Economy> CurrentEconomy() const;
    std::string PublicBase(const httplib::Request& req) const;

    AppConfig config_;
    std::string backend_prefix_;
    std::string analytics_prefix_;
    std::string public_base_;
    mutable std::mutex economy_mutex_;
    std::shared_ptr<const Economy> economy_;
    Ledger& ledger_;
    SqlDb& db_;
    Clock& clock_;
    AccessLog& log_;
    Faults faults_;
    std::atomic<bool> assign_new_ids_;
};

// The economy the server starts with when no file is given.
const std::string& BuiltInEconomy();

}  // namespace pw::server
