#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace pw::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the server saw it; `headers` in the order they came on the wire.
struct RecordedRequest {
    std::string method;
    std::string target;  // path and query
    std::string body;
    HeaderList headers;
    bool hasBody = false;  // a body or a Content-Length / Transfer-Encoding header came
};

// What the server answers to one request.
struct ScriptedAnswer {
    ScriptedAnswer(int status = 200, std::string body = "",
                   std::string contentType = "application/json", double delaySeconds = 0,
                   HeaderList headers = {})
        : status(status),
          body(std::move(body)),
          contentType(std::move(contentType)),
          delaySeconds(delaySeconds),
          headers(std::move(headers)) {}
    int status;
    std::string body;
    std::string contentType;
    double delaySeconds;  // real time before answering
    HeaderList headers;   // extra headers, e.g. Location
};

// A certificate and key written as PEM files, self-signed, for the given subject alternative
// names ("DNS:localhost,IP:127.0.0.1").
struct TestCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    static TestCertificate Create(const std::filesystem::path& folder, const std::string& names);
};

// A real HTTP (or HTTPS) server on 127.0.0.1 and an ephemeral port, answering each path from a
// script and recording every request. For tests and benchmarks of the game's clients.
class TestWebServer {
  public:
    struct Options {
        // Record header order (plain HTTP only).
        bool recordHeaderOrder = true;
        // Keep connections open between requests; off, each answer closes its connection, so
        // a server going away never waits for an idle client.
        bool keepAlive = false;
        const TestCertificate* tls = nullptr;
    };
    TestWebServer() : TestWebServer(Options{}) {}
    explicit TestWebServer(Options options);
    ~TestWebServer();
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    // "http://127.0.0.1:<port>" of a port nobody listens on (it had a listener a moment ago).
    static std::string UnusedBase();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with TLS).
    std::string base() const;

    // Answers requests to `path` (without query) with these answers in turn; the last one
    // repeats. An unscripted path gets 404 with an empty body.
    void Script(const std::string& path, std::vector<ScriptedAnswer> answers);
    void Answer(const std::string& path, ScriptedAnswer answer) { Script(path, {answer}); }

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    void ClearRequests();

  private:
    ScriptedAnswer Next(const std::string& path);
    void RelayLoop();
    void Relay(int client);

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    // With header order recorded, clients reach the library's server through a byte relay
    // that notes each request's header block (the library keeps headers sorted by name).
    std::atomic<bool> stopping_{false};
    int relaySocket_ = -1;
    int innerPort_ = 0;
    std::thread relayThread_;
    std::vector<std::thread> relays_;
    std::map<int, HeaderList> wireHeaders_;  // by the relay's port towards the library
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::vector<ScriptedAnswer>, std::size_t>> scripts_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace pw::testing
