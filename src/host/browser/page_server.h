#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace pw {

// The loopback web server of the browser host: the page and its art from a folder, the scene
// stream as server-sent events, pointer input back. Every request must carry the session's
// random token (in the address, or in the cookie the page gets with it), so no other page on
// the machine can drive the game.
class PageServer {
  public:
    struct Handlers {
        // A pointer event from the page at a screen point (pixels, origin bottom left):
        // {"e": "down" | "move" | "release" | "up" | "click", "x": .., "y": ..}: a press, the
        // held pointer dragged there, let go there, a press given up, a whole tap. Called on a
        // server thread.
        std::function<void(float x, float y, const std::string& event)> input;
        // The game's own state as JSON, asked of the main thread; "" when it did not answer.
        std::function<std::string()> state;
        // A web view frame of the page: it finished loading the page at `path` (its path and
        // query on this server), or the player asked to close it. Called on a server thread.
        std::function<void(int id, const std::string& path, bool close)> webView;
    };

    PageServer(std::string webRoot, std::string token, Handlers handlers);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds 127.0.0.1 (port 0: any free one) and serves on its own threads; false when the
    // port cannot be bound.
    bool Start(int port);
    void Stop();
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    std::string Address() const;

    // Main thread: one scene message to every connected page.
    void Publish(const std::string& message, bool keyframe);
    // A page connected since the last call and needs the whole scene.
    bool TakeKeyframeRequest() { return wantKey_.exchange(false); }

    std::uint64_t streamBytes() const { return streamBytes_.load(); }
    std::uint64_t streamMessages() const { return streamMessages_.load(); }
    std::size_t clients() const;

    struct Input {
        float x, y;
        std::string event;
    };
    // A pointer event's body, or none when it is not one.
    static std::optional<Input> ParseInput(const std::string& body);

    // Requests for paths under `prefix` ("/payout/v1/paypal/") go on to the loopback server at
    // `origin` ("http://127.0.0.1:PORT"), so a web view's pages load in a frame of the page's
    // own origin, where the page can tell which page the frame shows. False, forwarding
    // nothing, for an origin that is not plain HTTP on loopback or a prefix that is not a
    // folder path.
    bool Forward(const std::string& origin, const std::string& prefix);

    struct WebViewReport {
        int id;
        std::string path;  // "" for a close
        bool close;
    };
    // A web view report's body ({"id": n, "path": "/..."} or {"id": n, "close": true}).
    static std::optional<WebViewReport> ParseWebViewReport(const std::string& body);

    // 64 hex digits from the system's secure random source.
    static std::string NewToken();
    // Whether a request may pass: the token as a "token" query value or a "pw_token" cookie.
    static bool Authorized(const std::string& token, const std::string& query,
                           const std::string& cookieHeader);

  private:
    struct Client {
        std::deque<std::string> queue;
        bool ready = false;  // has had its keyframe
        bool closed = false;
    };
    bool Next(const std::shared_ptr<Client>& client, std::string& out);

    std::string webRoot_, token_;
    Handlers handlers_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> wantKey_{false};
    std::atomic<std::uint64_t> streamBytes_{0}, streamMessages_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<Client>> clients_;
    std::vector<std::pair<std::string, std::string>> forwards_;  // prefix, origin
    bool Forwarded(const std::string& path, std::string* origin) const;
};

}  // namespace pw
