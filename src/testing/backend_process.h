#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/build_settings.h"
#include "host/child_process.h"

namespace pw::testing {

// The reference backend in its own process on a free loopback port, with a settings file of
// fresh secrets shared with the game's settings of this test process.
class BackendProcess {
  public:
    // Starts the server on `dbPath` (made when missing); the settings name the host's package.
    BackendProcess(const std::string& dbPath, const std::string& packageName,
                   bool assignUserIds = false, std::string economyPath = "");
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;
    ~BackendProcess();

    bool running() const { return child_.running(); }
    const std::string& url() const { return url_; }
    // The settings file the server reads (the game's keys with this process's secrets).
    const std::string& settingsPath() const { return settingsPath_; }
    const std::string& error() const { return error_; }
    // The game's settings for this server (backend and analytics hosts on it).
    BuildSettings GameSettings() const;

    // The bearer token of the operator API.
    static std::string AdminToken();
    // The operator API: a JSON answer, or null on a transport failure.
    nlohmann::json Admin(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const;

    // Creates (or confirms) a user through the account-creation call, as the tracking manager
    // does; the confirmed id, or "" when refused.
    std::string CreateUser(const std::string& candidate, const std::string& packageName) const;

    // Ends the process: SIGTERM and a clean stop, or SIGKILL at once.
    void Stop();
    void Kill();
    // Starts it again on the same database (a new port).
    bool Restart();

  private:
    bool Launch();

    std::string dbPath_;
    std::string settingsPath_;
    std::string url_;
    std::string error_;
    std::string economyPath_;  // the server's built-in economy when empty
    bool assignUserIds_;
    pw::ChildProcess child_;
};

}  // namespace pw::testing
