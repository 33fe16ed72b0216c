/*
 * Serves the page over HTTP on loopback and keeps a stream of scene messages open to each page.
 * Start puts a token check in front of the routes, binds the port and leaves the serving to a
 * thread of its own. Publish appends messages to a queue per client under mutex_, and the stream's
 * content provider drains that queue through Next on a server thread. Posted bodies are parsed
 * into checked structs before a handler sees them. Stop wakes the waiting streams, then ends and
 * joins the thread.
 */
#include "host/browser/page_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace pw {
namespace {

// The comparison takes the same time wherever the first difference lies. It reads a.size() bytes
// from both, so the sizes must match first, and an empty token matches nothing.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The value of one cookie in a Cookie header ("a=1; pw_token=...").
std::string CookieValue(const std::string& header, const std::string& name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        // In "other=1; pw_token=ab" the first pair ends at 7, and this skips the separators to 9,
        // where the next name starts.
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) {
            ++pos;
        }
        const std::size_t end = std::min(header.find(';', pos), header.size());
        const std::string pair = header.substr(pos, end - pos);
        // Only the first '=' splits the pair, so a value may hold more of them, and the whole name
        // must match.
        if (const std::size_t eq = pair.find('=');
            eq != std::string::npos && pair.substr(0, eq) == name) {
            return pair.substr(eq + 1);
        }
        pos = end;
    }
    return {};
}

std::string QueryValue(const std::string& query, const std::string& name) {
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    const auto it = params.find(name);
    return it != params.end() ? it->second : std::string();
}

// One request of a web view frame, passed on to the server it belongs to and its answer passed
// back, redirects included (their addresses kept on this origin). The page's cookie and
// token stay here.
void ForwardRequest(const std::string& origin, const httplib::Request& req,
                    httplib::Response& res) {
    // A client for each request, so server threads share no connection state.
    httplib::Client client(origin);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    // The redirect itself goes back to the frame, which then asks for the next page under its own
    // address.
    client.set_follow_location(false);
    std::string target = req.path;
    if (const auto q = req.target.find('?'); q != std::string::npos) {
        target += req.target.substr(q);
    }
    httplib::Headers headers;
    // Only these headers are copied, so the Cookie header with pw_token is left out.
    for (const char* name : {"Accept", "Accept-Language"}) {
        if (req.has_header(name)) {
            headers.emplace(name, req.get_header_value(name));
        }
    }
    httplib::Result answer =
        req.method == "POST"
            ? client.Post(target, headers, req.body, req.get_header_value("Content-Type"))
            : client.Get(target, headers);
    // No HTTP answer at all, such as a refused connection or a timeout; an error status from the
    // server counts as an answer and is passed on below.
    if (!answer) {
        res.status = 502;
        res.set_content("the login page's server did not answer\n", "text/plain");
        return;
    }
    res.status = answer->status;
    if (answer->has_header("Location")) {
        std::string location = answer->get_header_value("Location");
        if (location.starts_with(origin + "/")) {
            location = location.substr(origin.size());
        }
        res.set_header("Location", location);
    }
    const std::string type = answer->get_header_value("Content-Type");
    res.set_content(answer->body, type.empty() ? "text/html" : type);
}

}  // namespace

PageServer::PageServer(std::string webRoot, std::string token, Handlers handlers)
    : webRoot_(std::move(webRoot)), token_(std::move(token)), handlers_(std::move(handlers)) {}

// Destroying a thread that is still joinable would end the program, so the join in Stop has to
// come first.
PageServer::~PageServer() {
    Stop();
}

std::string PageServer::NewToken() {
    unsigned char bytes[32];
    // Any result but 1 leaves the bytes unusable, so there is no token rather than a guessable
    // one.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("no secure random bytes for the page token");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool PageServer::Authorized(const std::string& token, const std::string& query,
                            const std::string& cookieHeader) {
    // Either place is enough: a request with a wrong query value still passes on a right cookie.
    return SameSecret(token, QueryValue(query, "token")) ||
           SameSecret(token, CookieValue(cookieHeader, "pw_token"));
}

std::optional<PageServer::Input> PageServer::ParseInput(const std::string& body) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object and
    // leaves by the same check as an array.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto x = json.find("x");
    const auto y = json.find("y");
    const auto event = json.find("e");
    // Far beyond any screen, but never infinite or NaN.
    const auto coordinate = [&](nlohmann::json::const_iterator it) {
        // Checked as a double, ahead of the narrowing to float below: 1e300 is a valid JSON number
        // but does not fit a float.
        return it != json.end() && it->is_number() && std::fabs(it->get<double>()) <= 1e6;
    };
    if (!coordinate(x) || !coordinate(y) || event == json.end() || !event->is_string()) {
        return std::nullopt;
    }
    Input input{x->get<float>(), y->get<float>(), event->get<std::string>()};
    if (input.event != "down" && input.event != "move" && input.event != "up" &&
        input.event != "release" && input.event != "click") {
        return std::nullopt;
    }
    return input;
}

std::optional<PageServer::WebViewReport> PageServer::ParseWebViewReport(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto id = json.find("id");
    // 1.5 fails the integer test, and the upper bound makes the later conversion to int lossless.
    if (id == json.end() || !id->is_number_integer() || id->get<long long>() <= 0 ||
        id->get<long long>() > 1'000'000'000) {
        return std::nullopt;
    }
    // The presence of "close" picks the form of the report, so "close": false is refused even
    // beside a valid path.
    if (const auto close = json.find("close"); close != json.end()) {
        if (!close->is_boolean() || !close->get<bool>()) {
            return std::nullopt;
        }
        return WebViewReport{id->get<int>(), "", true};
    }
    const auto path = json.find("path");
    if (path == json.end() || !path->is_string() || !path->get<std::string>().starts_with("/") ||
        path->get<std::string>().size() > 8192) {
        return std::nullopt;
    }
    return WebViewReport{id->get<int>(), path->get<std::string>(), false};
}

bool PageServer::Forward(const std::string& origin, const std::string& prefix) {
    const bool loopback = origin.starts_with("http://127.0.0.1:") ||
                          origin.starts_with("http://[::1]:") ||
                          origin.starts_with("http://localhost:");
    // A bare "/" would send every path that no other route takes to the other server, so the
    // prefix must name a folder.
    const bool folder = prefix.starts_with("/") && prefix.ends_with("/") && prefix.size() > 1 &&
                        prefix.find("..") == std::string::npos;
    if (!loopback || !folder || origin.find('/', 7) != std::string::npos) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Registering a prefix again changes its origin in place and keeps its position in the list.
    for (auto& [p, o] : forwards_) {
        if (p == prefix) {
            o = origin;
            return true;
        }
    }
    forwards_.emplace_back(prefix, origin);
    return true;
}

// The first registered prefix that matches wins, which matters when one lies inside another. The
// origin is copied out under the lock, so the slow request to it runs without holding mutex_.
bool PageServer::Forwarded(const std::string& path, std::string* origin) const {
    std::lock_guard lock(mutex_);
    for (const auto& [p, o] : forwards_) {
        if (path.starts_with(p)) {
            *origin = o;
            return true;
        }
    }
    return false;
}

std::string PageServer::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

std::size_t PageServer::clients() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

void PageServer::Publish(const std::string& message, bool keyframe) {
    std::lock_guard lock(mutex_);
    for (auto& client : clients_) {
        if (keyframe) {
            // The whole scene replaces whatever the page has not drawn yet.
            client->queue.clear();
            client->ready = true;
        }
        // Changes build on a scene the page must already have, so a new client is passed over
        // until its first keyframe and then stays ready.
        if (client->ready) {
            client->queue.push_back(message);
        }
    }
    wake_.notify_all();
}

bool PageServer::Next(const std::shared_ptr<Client>& client, std::string& out) {
    std::unique_lock lock(mutex_);
    // A timeout returns true with an empty chunk, which gives control back to the HTTP library at
    // least four times a second. It also bounds the wait when Stop sets stopping_, which it does
    // without mutex_, between the check and the sleep.
    wake_.wait_for(lock, std::chrono::milliseconds(250),
                   [&] { return stopping_ || client->closed || !client->queue.empty(); });
    if (stopping_ || client->closed) {
        return false;
    }
    out.clear();
    while (!client->queue.empty()) {
        // A blank line ends a server-sent event, so a message must not contain line breaks.
        // Everything queued goes out as one chunk.
        out += "data: ";
        out += client->queue.front();
        out += "\n\n";
        client->queue.pop_front();
    }
    return true;
}

bool PageServer::Start(int port) {
    server_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *server_;
    // Runs before any route or static file is looked up, so a refusal here covers them all.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string query;
        if (const auto q = req.target.find('?'); q != std::string::npos) {
            query = req.target.substr(q + 1);
        }
        if (!Authorized(token_, query, req.get_header_value("Cookie"))) {
            res.status = 403;
            res.set_content(
                "This page needs the address with its token, as prizewheel serve "
                "printed it.\n",
                "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The page keeps working after the token leaves the address bar; only this origin
        // ever sends the cookie.
        res.set_header("Set-Cookie", "pw_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
        auto client = std::make_shared<Client>();
        {
            std::lock_guard lock(mutex_);
            clients_.push_back(client);
        }
        // Raised only after the client is in the list. The other way round, the main thread could
        // publish the keyframe before the client was there to get it.
        wantKey_ = true;
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client](std::size_t, httplib::DataSink& sink) {
                std::string chunk;
                if (!Next(client, chunk)) {
                    sink.done();
                    return false;
                }
                if (!chunk.empty()) {
                    if (!sink.write(chunk.data(), chunk.size())) {
                        return false;
                    }
                    // Counts after a successful write, with the "data: " framing included. A chunk
                    // adds one to streamMessages_ however many queued messages Next joined in it.
                    streamBytes_ += chunk.size();
                    ++streamMessages_;
                }
                return true;
            },
            [this, client](bool) {
                // Runs when the response ends, whether it succeeded or not, so Publish stops
                // queueing for a page that has left.
                std::lock_guard lock(mutex_);
                client->closed = true;
                std::erase(clients_, client);
            });
    });
    s.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
        const auto input = ParseInput(req.body);
        if (!input) {
            res.status = 400;
            res.set_content(
                "expected {\"e\": \"down\" | \"move\" | \"release\" | \"up\" | "
                "\"click\", \"x\": number, \"y\": number}\n",
                "text/plain");
            return;
        }
        if (handlers_.input) {
            handlers_.input(input->x, input->y, input->event);
        }
        res.status = 204;
    });
    s.Post("/webview", [this](const httplib::Request& req, httplib::Response& res) {
        const auto report = ParseWebViewReport(req.body);
        if (!report) {
            res.status = 400;
            res.set_content(
                "expected {\"id\": web view, \"path\": \"/...\"} or {\"id\": web view, "
                "\"close\": true}\n",
                "text/plain");
            return;
        }
        if (handlers_.webView) {
            handlers_.webView(report->id, report->path, report->close);
        }
        res.status = 204;
    });
    s.Get("/state", [this](const httplib::Request&, httplib::Response& res) {
        const std::string state = handlers_.state ? handlers_.state() : "";
        if (state.empty()) {
            res.status = 503;
            return;
        }
        res.set_content(state, "application/json");
    });
    s.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
        // The three values are read one after another, so they need not belong to the same
        // instant.
        nlohmann::json stats{{"streamBytes", streamBytes_.load()},
                             {"streamMessages", streamMessages_.load()},
                             {"clients", clients()}};
        res.set_content(stats.dump(), "application/json");
    });
    // Last: a web view frame's pages (once the body is read), nothing else.
    const auto forward = [this](const httplib::Request& req, httplib::Response& res) {
        if (std::string origin; Forwarded(req.path, &origin)) {
            ForwardRequest(origin, req, res);
        } else {
            res.status = 404;
        }
    };
    // The first matching pattern is used, so registered any earlier these would take GET /state
    // and answer it with 404.
    s.Get(R"(/.*)", forward);
    s.Post(R"(/.*)", forward);
    if (!std::filesystem::is_directory(webRoot_) || !s.set_mount_point("/", webRoot_)) {
        return false;
    }
    s.set_file_extension_and_mimetype_mapping("svg", "image/svg+xml");
    s.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
    // Both ways end in one value: the bound port, or a number that is not positive on failure.
    port_ = port == 0 ? s.bind_to_any_port("127.0.0.1")
                      : (s.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) {
        return false;
    }
    // The port is bound by now, so port() and Address() are right as soon as Start returns true.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void PageServer::Stop() {
    if (!server_) {
        return;
    }
    // Set before the wakeup so that a woken Next sees it and ends its stream. It is not cleared
    // again, so a PageServer serves one run.
    stopping_ = true;
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    // Only after the join, because the thread calls through server_.
    server_.reset();
}

}  // namespace pw
