#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw {

// One web request as the game builds it: nothing is sent until the host's WebClient takes it.
struct WebRequest {
    std::string method = "GET";
    std::string url;
    // A raw upload; none sends no body at all.
    std::optional<std::string> body;
    // Sent in this order, after the ones libcurl always writes (Host).
    std::vector<std::pair<std::string, std::string>> headers;
    // Whole transfer, connection included; 0 or less means none.
    int timeoutSeconds = 0;
};

// What came back. A transport failure has status 0 and an error text; an HTTP status of 400 or
// more also has an error text (its status line); a 2xx or 3xx answer has none.
struct WebResponse {
    long status = 0;
    std::string error;
    std::string text;
    // The address of the last request after redirects.
    std::string url;
};

// A request on its way. Completion is reported on the main thread, inside the frame loop.
class WebRequestOperation {
  public:
    bool isDone() const { return done_; }
    const WebResponse& response() const { return response_; }
    // Runs once when the request is done; at once when it already is.
    void OnCompleted(std::function<void()> callback);

    // Used by the client that runs the request.
    void Complete(WebResponse response);

  private:
    bool done_ = false;
    WebResponse response_;
    std::vector<std::function<void()>> callbacks_;
};

// Whether plain HTTP may go to this address: only loopback hosts (127.0.0.0/8, ::1, localhost).
bool IsLoopbackHttpUrl(std::string_view url);

// Why a request may not go to `url` at all, or "" when it may: HTTPS anywhere, plain HTTP only
// to loopback, no other scheme.
std::string RefusalReason(std::string_view url);

// The host's web requests: libcurl's multi interface, stepped by the frame loop without ever
// blocking it; many requests run side by side. TLS always verifies peer and host name.
class WebClient {
  public:
    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    std::shared_ptr<WebRequestOperation> Send(WebRequest request);

    // Moves transfers on and reports the finished ones; never blocks. Called by the frame loop.
    void Poll();
    // Blocks until no transfer is on the wire any more (their completions wait for Poll). The
    // headless host calls it before each frame, so its virtual clock never runs ahead of a
    // request in flight.
    void WaitForTransfers();
    // Requests sent and not yet reported.
    std::size_t pending() const { return pending_; }

    // A PEM file of certificates trusted besides the system's, for a local server with its own
    // certificate; "" for none. Applies to connections made afterwards, process-wide.
    static void SetExtraCaFile(std::string path);
    static std::string ExtraCaFile();

  private:
    struct Transfer;
    void Start(std::unique_ptr<Transfer> transfer);
    void Pump();
    void Finish(Transfer* transfer, int curlCode);

    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> running_;
    std::vector<std::pair<std::shared_ptr<WebRequestOperation>, WebResponse>> finished_;
    std::size_t pending_ = 0;
};

}  // namespace pw
