/*
 * Serves the game's client API, the PayPal login pages, the event service and an admin interface
 * on top of one Ledger. Install routes requests to Handle, which applies the fault rules, calls
 * Route and turns exceptions into JSON error records. Route picks a handler by path, and the
 * handlers refuse a request by throwing ApiError before they reach the ledger. Requests run on
 * several threads, so the economy is replaced as a whole under a mutex and each request works on
 * the snapshot it took.
 */
#include "app.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "embedded.h"
#include "token.h"

namespace pw::server {
namespace {

// The suffixes carry the unit: the token lifetime is 2,592,000 seconds (30 days), the login
// session 900,000 milliseconds (15 minutes).
constexpr std::int64_t kTokenLifetimeS = 30LL * 24 * 3600;
constexpr std::int64_t kLoginSessionMs = 15LL * 60 * 1000;

// Set before routing and read by the logger. A thread-local is enough because httplib takes a
// request from routing to logging on one thread.
thread_local std::chrono::steady_clock::time_point t_request_start;

void SendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The code travels in the body beside the message and may differ from the HTTP status.
void SendError(httplib::Response& res, int status, const std::string& message, int code) {
    SendJson(res, status, Json{{"err", message}, {"code", code}});
}

Json BalanceJson(std::int64_t amount, const std::string& currency) {
    return Json{{"amount", amount}, {"currency", currency}};
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Matches anywhere in the type and in any letter case, so "PayPalDynamicX" counts as dynamic.
bool IsDynamic(const std::string& type) {
    return Lower(type).find("paypaldynamic") != std::string::npos;
}

// The game's web requests ask for JSON; the web view asks for a page.
bool WantsJson(const httplib::Request& req) {
    const std::string accept = req.get_header_value("Accept");
    return accept.find("application/json") != std::string::npos &&
           accept.find("text/html") == std::string::npos;
}

// Quotes are escaped as well because the result is placed inside a quoted attribute: a"b becomes
// a&quot;b. Each input character is handled once, so the ampersands written here are not escaped
// again.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Title and body go in unescaped, so a caller must pass text from a request through HtmlEscape
// first.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           "</title><style>body{font-family:sans-serif;max-width:28em;"
           "margin:3em auto;padding:0 1em;text-align:center}button{font-size:1.1em;margin:.5em;"
           "padding:.6em 1.6em}</style></head><body>" +
           body + "</body></html>";
}

// Closes the connection a request came on without answering: finds the socket by the
// request's two ends and shuts it down; the server then drops it as a broken connection.
void DropConnection(const httplib::Request& req) {
    // Linux lists the process's open descriptors here, one entry per number.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) {
        return;
    }
    while (dirent* e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        // Skips the standard streams and also "." and "..", which atoi turns into 0.
        if (fd <= 2) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t ll = sizeof local;
        socklen_t pl = sizeof peer;
        // Plain files fail the first call and listening sockets the second, as they have no peer;
        // both are passed over.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) {
            continue;
        }
        auto port = [](const sockaddr_storage& a) {
            if (a.ss_family == AF_INET) {
                return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port));
            }
            if (a.ss_family == AF_INET6) {
                return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port));
            }
            return -1;
        };
        if (port(local) == req.local_port && port(peer) == req.remote_port) {
            // shutdown ends the traffic but leaves the descriptor open for httplib to close.
            // Closing it here would free the number, which another thread could receive before
            // httplib closes it again.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

// Strips `prefix` from `path`; false when the path is not under it.
bool Under(const std::string& path, const std::string& prefix, std::string* rest) {
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    *rest = path.substr(prefix.size());
    // The remainder must be empty or begin with a slash, so "/admin/v1/faults" is under
    // "/admin/v1" with "/faults" left over, while "/admin/v10" is not. An empty prefix accepts any
    // path that starts with a slash. The output may be overwritten even when the answer is false.
    return rest->empty() || (*rest)[0] == '/';
}

// Empty pieces are dropped, so "/users//42/" gives "users" and "42", and "/" gives an empty list.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        const auto j = path.find('/', i);
        out.push_back(path.substr(i, j == std::string::npos ? std::string::npos : j - i));
        i = j == std::string::npos ? path.size() : j;
    }
    return out;
}

// Returns only a present and well-formed id. Either failure is a 400 that names the header, so
// callers can hand the result to the ledger without checking its form again.
std::string RequireUser(const httplib::Request& req, const char* header) {
    const std::string user = req.get_header_value(header);
    if (user.empty()) {
        throw ApiError(400, std::string(header) + " is missing");
    }
    if (!IsValidUserId(user)) {
        throw ApiError(400, std::string(header) + " is malformed");
    }
    return user;
}

// A field of a form the login page posts (the session token is plain hex), or of the query.
std::string FormField(const httplib::Request& req, const std::string& name) {
    // Parameters that httplib has already parsed win. The scan of the raw body is the fallback: it
    // takes the first pair with this name and does not decode percent escapes. A missing field and
    // an empty one both come back as an empty string.
    if (req.has_param(name)) {
        return req.get_param_value(name);
    }
    std::string_view body = req.body;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            return std::string(pair.substr(eq + 1));
        }
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    }
    return "";
}

// The view points into the request or at a literal, so it must not outlive the request.
std::string_view BodyOrEmptyObject(const httplib::Request& req) {
    return req.body.empty() ? std::string_view("{}") : std::string_view(req.body);
}

}  // namespace

void AccessLog::Write(const httplib::Request& req, const httplib::Response& res, double ms) {
    Json line;
    using namespace std::chrono;
    line["time"] =
        IsoTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    line["method"] = req.method;
    line["path"] = req.path;
    line["status"] = res.status;
    line["bytes"] = res.body.size();
    // Rounds to three decimals: 1.23456 becomes 1.235.
    line["ms"] = std::round(ms * 1000.0) / 1000.0;
    line["remote"] = req.remote_addr;
    std::string user = req.get_header_value("X-User-Id");
    if (user.empty()) {
        user = req.get_header_value("X-User-Uuid");
    }
    // The id comes straight from a header and is logged before anything has vouched for it, so
    // only a well-formed one is written.
    if (IsValidUserId(user)) {
        line["user"] = user;
    }
    // Paths can hold bytes that are not UTF-8. By default dump throws on them; the replace handler
    // substitutes them and keeps the entry on one line.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\n');
    // The text is built before the lock is taken. Write and flush share the lock so that lines
    // from different threads do not mix.
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

// Members are initialised in the order the class declares them, so config_ must be declared before
// the members that read it; the parameter itself has been moved from by then.
App::App(AppConfig config, Economy economy, Ledger& ledger, SqlDb& db, Clock& clock, AccessLog& log)
    : config_(std::move(config)),
      backend_prefix_(UrlPath(config_.settings.backend_host)),
      analytics_prefix_(UrlPath(config_.settings.analytics_host)),
      public_base_(config_.settings.backend_host),
      economy_(std::make_shared<Economy>(std::move(economy))),
      ledger_(ledger),
      db_(db),
      clock_(clock),
      log_(log),
      assign_new_ids_(config_.assign_new_ids) {
    // Trailing slashes go so that a path appended with its own leading slash does not produce two.
    while (!public_base_.empty() && public_base_.back() == '/') {
        public_base_.pop_back();
    }
}

// Where the requester reached us: image addresses in the options point back there. A Host
// header of anything but a plain host and port falls back to the configured address.
std::string App::PublicBase(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    // Colons and brackets are allowed for ports and IPv6 literals. A slash, an at sign, a space or
    // a quote makes the header unusable, as do an empty value and one longer than 255 characters.
    const bool plain =
        !host.empty() && host.size() <= 255 &&
        std::all_of(host.begin(), host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']';
        });
    if (!plain) {
        return public_base_;
    }
    // Scheme and host follow the request, while the path prefix still comes from the configured
    // address.
    return std::string(req.ssl ? "https://" : "http://") + host + backend_prefix_;
}

// Hands out a shared pointer, so a request keeps its economy alive while a reload swaps in
// another. The lock is held only for the copy.
std::shared_ptr<const Economy> App::CurrentEconomy() const {
    std::lock_guard lock(economy_mutex_);
    return economy_;
}

void App::ReloadEconomy() {
    // The built-in text is used only when no path is configured; a configured file that cannot be
    // opened is an error, not a reason to fall back.
    std::string text = BuiltInEconomy();
    if (!config_.economy_path.empty()) {
        std::ifstream in(config_.economy_path, std::ios::binary);
        if (!in) {
            throw ApiError(500, "cannot read " + config_.economy_path);
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Parsing comes before the lock. If it throws, the current economy stays in place, and readers
    // never wait for a parse.
    auto next = std::make_shared<Economy>(ParseEconomy(text));
    std::lock_guard lock(economy_mutex_);
    economy_ = std::move(next);
}

// The handlers capture this object, so it must outlive the server.
void App::Install(httplib::Server& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_request_start = std::chrono::steady_clock::now();
        // Unhandled tells httplib to go on with its normal routing.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Answers httplib gives by itself (a body over the limit, an unknown method) carry an
    // error record too.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
            // A body that is already there comes from a handler, for example SendError with its
            // own code, and is left as it is.
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const int status = res.status;
            // Tested from top to bottom: the three named statuses come first, then 414 would read
            // "bad request" and 501 "internal error".
            const char* reason = status == 413   ? "body too large"
                                 : status == 404 ? "no such endpoint"
                                 : status == 405 ? "method not allowed"
                                 : status < 500  ? "bad request"
                                                 : "internal error";
            SendError(res, status, reason, status);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        const auto elapsed = std::chrono::steady_clock::now() - t_request_start;
        log_.Write(req, res, std::chrono::duration<double, std::milli>(elapsed).count());
    });
}

void App::Handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    // Health and admin paths skip the faults; otherwise a rule that hits every path would also
    // block the request that removes it.
    const bool exempt = path == "/healthz" || path.rfind("/admin/", 0) == 0;
    try {
        if (!exempt) {
            // The delay is applied before the action and combines with it, so a rule can slow a
            // request that then succeeds. The sleep occupies this worker thread.
            const auto d = faults_.Decide(path);
            if (d.delay_ms > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(d.delay_ms));
            }
            switch (d.action) {
                case Faults::Action::kNone:
                    break;
                case Faults::Action::kError:
                    SendError(res, d.status, "injected fault", d.status);
                    return;
                case Faults::Action::kDrop:
                    DropConnection(req);
                    // The client never sees this status, since its connection is already shut
                    // down; it is there for the access log.
                    res.status = 500;
                    return;
                case Faults::Action::kGarbage:
                    res.status = 200;
                    res.set_content("<html>injected: this is not JSON", "text/html");
                    return;
            }
        }
        Route(req, res, path);
    } catch (const ApiError& e) {
        SendError(res, e.status(), e.what(), e.code());
    } catch (const SqlError& e) {
        // The database's message goes to stderr only, and the client gets a general text. Dumping
        // it as a JSON string escapes quotes and line breaks, so the log entry stays valid.
        std::fprintf(stderr, "{\"level\":\"error\",\"msg\":%s}\n", Json(e.what()).dump().c_str());
        SendError(res, 503, "store unavailable", 503);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "{\"level\":\"error\",\"msg\":%s}\n", Json(e.what()).dump().c_str());
        SendError(res, 500, "internal error", 500);
    }
}

// The order of the tests matters: a backend prefix may be empty and then matches every path, so
// health, admin and events must be tried before it.
void App::Route(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    if (path == "/healthz") {
        // Needs no credentials. It asks the database, so a running server with an unreachable
        // store reports 503.
        const bool ok = db_.Ping();
        SendJson(res, ok ? 200 : 503,
                 Json{{"status", ok ? "ok" : "store unavailable"}, {"store", config_.store_name}});
        return;
    }
    std::string rest;
    if (Under(path, "/admin/v1", &rest)) {
        Admin(req, res, rest);
        return;
    }
    // The event service: under the analytics address's path and at the root.
    for (const std::string* prefix : {&analytics_prefix_, &backend_prefix_}) {
        if (Under(path, *prefix + "/live/applications", &rest)) {
            const auto seg = Segments(rest);
            // Another method or shape under this prefix is not refused here; it falls through to
            // the later tests and their errors.
            if (seg.size() == 2 && seg[1] == "events" && req.method == "POST") {
                Events(req, res, seg[0]);
                return;
            }
        }
    }
    if (Under(path, backend_prefix_, &rest)) {
        if (rest == "/auth/v1/create" && req.method == "POST") {
            AuthCreate(req, res);
            return;
        }
        // The auth path is left to Client because it needs the client's keys and user id. The
        // other PayPal paths are opened as pages and carry a session token instead, so they are
        // served without those headers.
        if (rest.rfind("/payout/v1/paypal/", 0) == 0 && rest != "/payout/v1/paypal/auth") {
            Paypal(req, res, rest);
            return;
        }
        // Served before Client, so an image can be fetched without the API headers.
        if (rest == "/payout/v1/images/paypal.png" && req.method == "GET") {
            res.set_header("Cache-Control", "public, max-age=86400");
            res.set_content(std::string(reinterpret_cast<const char*>(kPaypalPng), kPaypalPngSize),
                            "image/png");
            return;
        }
        Client(req, res, rest);
        return;
    }
    throw ApiError(404, "no such endpoint");
}

void App::AuthCreate(const httplib::Request& req, httplib::Response& res) {
    const std::string app = req.get_header_value("X-App-Id");
    if (!SecretEquals(app, config_.settings.package_name)) {
        throw ApiError(401, "unknown app");
    }
    const std::string candidate = RequireUser(req, "X-User-Uuid");
    // The parsed result is dropped; the call only makes sure that a body, if sent, is a JSON
    // object. This happens before anything is registered.
    ParseObject(BodyOrEmptyObject(req));
    // Register may answer with an id other than the candidate, so the token is issued for the
    // returned one.
    const std::string user = ledger_.Register(candidate, assign_new_ids_.load());
    // The clock gives milliseconds, whereas the token takes its issue time and lifetime in
    // seconds.
    const std::string token = IssueAccessToken(config_.settings.token_secret, user,
                                               clock_.NowMs() / 1000, kTokenLifetimeS);
    SendJson(res, 200, Json{{"accessToken", token}, {"refreshToken", ""}});
}

void App::Client(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    struct Endpoint {
        const char* method;
        const char* path;
    };
    // A request must match a row here before a branch below can run. A new endpoint needs both:
    // with only a row it would pass the checks and end without a response body, with only a branch
    // it would answer 404.
    static constexpr Endpoint kEndpoints[] = {
        {"GET", "/user/v1/time"},
        {"GET", "/user/v1/profile"},
        {"POST", "/user/v1/profile/edit"},
        {"GET", "/wallet/v1/wallet/balance"},
        {"GET", "/wallet/v1/vault/balance"},
        {"POST", "/wallet/v1/vault/transfer"},
        {"POST", "/reward/v1/impression"},
        {"GET", "/wallet/v1/aggregate/last-seen/adjoePlaytime"},
        {"GET", "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime"},
        {"POST", "/reward/v1/welcome-bonus"},
        {"GET", "/wallet/v1/wallet/entries"},
        {"GET", "/payout/v1/options"},
        {"GET", "/payout/v1/paypal/auth"},
        {"POST", "/payout/v1/request"},
        {"POST", "/payout/v1/request/dynamic"},
        {"GET", "/payout/v1/payouts"},
    };
    bool known_path = false;
    bool known = false;
    // Runs through the whole table, as one path may be listed with several methods. A known path
    // with the wrong method gives 405, an unknown path 404.
    for (const auto& e : kEndpoints) {
        if (path == e.path) {
            known_path = true;
            known = known || req.method == e.method;
        }
    }
    if (!known) {
        throw ApiError(known_path ? 405 : 404,
                       known_path ? "method not allowed" : "no such endpoint");
    }
    const auto& s = config_.settings;
    // Both keys are compared before the user id is looked at, so a caller without them learns
    // nothing about the id.
    if (!SecretEquals(req.get_header_value("X-Api-Key"), s.api_key) ||
        !SecretEquals(req.get_header_value("X-Client-Token"), s.app_token)) {
        throw ApiError(401, "invalid API key or client token");
    }
    const std::string user = RequireUser(req, "X-User-Id");
    // One snapshot serves the whole request, so option, rate and currency belong together even if
    // a reload happens meanwhile. The currency reference below stays valid only as long as this
    // pointer is held.
    const auto economy = CurrentEconomy();
    const std::string& currency = economy->currency;

    if (path == "/user/v1/time") {
        ledger_.RequireActive(user);
        SendJson(res, 200, Json{{"time", IsoTime(clock_.NowMs())}});
    } else if (path == "/user/v1/profile") {
        // The ledger's text is sent as it is, without another parse.
        res.set_content(ledger_.Profile(user), "application/json");
    } else if (path == "/user/v1/profile/edit") {
        // The check throws on a bad save object, so nothing is stored then. What is stored is the
        // body as received, not a rewritten form.
        CheckSaveObject(req.body);
        ledger_.StoreProfile(user, req.body);
        SendJson(res, 200, Json::object());
    } else if (path == "/wallet/v1/wallet/balance") {
        SendJson(res, 200, BalanceJson(ledger_.GetBalances(user).wallet, currency));
    } else if (path == "/wallet/v1/vault/balance") {
        SendJson(res, 200, BalanceJson(ledger_.GetBalances(user).vault, currency));
    } else if (path == "/wallet/v1/vault/transfer") {
        const auto t = ParseTransferRequest(req.body, currency);
        // Both balances in the answer come from the transfer call itself; reading them separately
        // could mix in another request's change.
        const auto b = ledger_.Transfer(user, t.amount);
        SendJson(res, 200,
                 Json{{"vaultBalance", BalanceJson(b.vault, currency)},
                      {"walletBalance", BalanceJson(b.wallet, currency)}});
    } else if (path == "/reward/v1/impression") {
        ParseObject(BodyOrEmptyObject(req));
        SendJson(res, 200,
                 BalanceJson(ledger_.CreditImpression(user, economy->impression_credit), currency));
    } else if (path == "/wallet/v1/aggregate/last-seen/adjoePlaytime") {
        // Only the exact text "true" acknowledges; a missing parameter or "1" just reads.
        const auto p = ledger_.LastSeenPlaytime(user, req.get_param_value("acknowledge") == "true");
        SendJson(res, 200,
                 Json{{"type", "adjoePlaytime"},
                      {"timeRange", Json{{"start", p.start}, {"end", p.end}}},
                      {"value", Json{{"amount", p.amount}, {"currency", currency}}}});
    } else if (path == "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime") {
        SendJson(res, 200, Json{{"credited", ledger_.AcknowledgePlaytime(user)}});
    } else if (path == "/reward/v1/welcome-bonus") {
        ParseObject(BodyOrEmptyObject(req));
        ledger_.ClaimWelcomeBonus(user, economy->welcome_bonus);
        SendJson(res, 200, Json::object());
    } else if (path == "/wallet/v1/wallet/entries") {
        SendJson(res, 200, ledger_.WalletEntries(user, currency));
    } else if (path == "/payout/v1/options") {
        ledger_.RequireActive(user);
        SendJson(res, 200, economy->ProvidersJson(PublicBase(req)));
    } else if (path == "/payout/v1/paypal/auth") {
        // A user whose login already succeeded goes straight to the finishing address.
        res.status = 302;
        if (ledger_.IsPaypalAuthorized(user)) {
            res.set_header("Location",
                           backend_prefix_ + "/payout/v1/paypal/finished?status=success");
        } else {
            // The new session token goes into the login address. The page puts it into its forms,
            // and posting one of them brings it back to FinishPaypalLogin.
            const std::string token = ledger_.StartPaypalLogin(user, kLoginSessionMs);
            res.set_header("Location",
                           backend_prefix_ + "/payout/v1/paypal/login?session=" + token);
        }
    } else if (path == "/payout/v1/request" || path == "/payout/v1/request/dynamic") {
        // Fixed and dynamic payouts share the lookup and the order. They differ in where the
        // amount comes from: the option itself or the request.
        const bool dynamic = path == "/payout/v1/request/dynamic";
        DynamicPayoutChoice choice;
        if (dynamic) {
            choice = ParseDynamicPayoutRequest(req.body);
        } else {
            choice.option = ParsePayoutRequest(req.body);
        }
        const PayoutProviderDef* provider = nullptr;
        // Also sets the provider; both pointers lead into the snapshot held above.
        const PayoutOptionDef* option = economy->FindOption(choice.option, &provider);
        if (!option) {
            throw ApiError(404, "unknown payout option");
        }
        // Each kind must use its own address. Without this test a dynamic option could be ordered
        // at the fixed address, where no amount is read from the body.
        if (IsDynamic(option->type) != dynamic) {
            throw ApiError(400, dynamic ? "not a dynamic payout option"
                                        : "a dynamic option is requested at /request/dynamic");
        }
        Ledger::PayoutOrder order;
        order.provider_id = provider->id;
        order.option = choice.option;
        order.currency = option->currency;
        if (dynamic) {
            // Whole cents, at least the option's own amount.
            order.amount = std::round(choice.amount * 100.0) / 100.0;
            // Compared after rounding: with a minimum of 5, a request for 4.996 becomes 5.00 and
            // passes, while 4.994 becomes 4.99 and is refused.
            if (order.amount < option->amount) {
                throw ApiError(400, "\"amount\" is below the option's minimum");
            }
            // Fractions of a unit are charged in full: 2.5 at a rate of 3 is 7.5 and costs 8
            // units. The limit is tested on the double because converting one that does not fit
            // into the integer would be undefined.
            const double units = std::ceil(order.amount * static_cast<double>(option->rate));
            if (units > static_cast<double>(kMaxAmount)) {
                throw ApiError(400, "\"amount\" is too large");
            }
            order.units = static_cast<std::int64_t>(units);
        } else {
            order.amount = option->amount;
            order.units = option->units;
        }
        const std::string id = ledger_.RequestPayout(user, order);
        SendJson(res, 200, Json{{"id", id}, {"status", "pending"}});
    } else if (path == "/payout/v1/payouts") {
        SendJson(res, 200, ledger_.ListPayouts(user));
    }
}

// Shows the login page, takes the decision and shows the result. The session token is the only
// thing that ties these steps to a user; no client headers are read.
void App::Paypal(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    // The path argument has lost the backend prefix, so links and redirects must put it back.
    const std::string base = backend_prefix_ + "/payout/v1/paypal";
    if (path == "/payout/v1/paypal/login" && req.method == "GET") {
        const std::string session = req.get_param_value("session");
        // A JSON caller is told "pending" whatever the session is; the token is checked only when
        // a decision is posted.
        if (WantsJson(req)) {
            SendJson(res, 200, Json{{"status", "pending"}});
            return;
        }
        // The token comes from the query and lands in an attribute value, so it has to be escaped.
        const std::string s = HtmlEscape(session);
        res.set_content(
            Page("PayPal login",
                 "<h1>Log in with PayPal</h1><p>Connect your PayPal account to receive payouts "
                 "from prizewheel.</p><form method=\"post\" action=\"" +
                     base + "/login/approve\"><input type=\"hidden\" name=\"session\" value=\"" +
                     s +
                     "\"><button id=\"approve\" type=\"submit\">Approve</button></form>"
                     "<form method=\"post\" action=\"" +
                     base + "/login/decline\"><input type=\"hidden\" name=\"session\" value=\"" +
                     s + "\"><button id=\"decline\" type=\"submit\">Decline</button></form>"),
            "text/html; charset=utf-8");
        return;
    }
    if ((path == "/payout/v1/paypal/login/approve" || path == "/payout/v1/paypal/login/decline") &&
        req.method == "POST") {
        const bool approve = path.ends_with("/approve");
        const std::string session = FormField(req, "session");
        // An empty token never reaches the ledger. A decline is reported to it as well, with
        // approve set to false.
        const bool ok = !session.empty() && ledger_.FinishPaypalLogin(session, approve);
        // 303 makes the browser fetch the next page with GET, so reloading that page does not post
        // the form again.
        res.status = 303;
        // Success needs both an approval and the ledger's consent; a decline ends as "failed" even
        // when the ledger accepted it.
        res.set_header("Location",
                       base + "/finished?status=" + (ok && approve ? "success" : "failed"));
        return;
    }
    if (path == "/payout/v1/paypal/finished" && req.method == "GET") {
        // The query value is reduced to one of two fixed words, so its own text never appears in
        // the answer.
        const std::string status =
            req.get_param_value("status") == "success" ? "success" : "failed";
        if (WantsJson(req)) {
            SendJson(res, 200, Json{{"status", status}});
            return;
        }
        res.set_content(Page("PayPal login",
                             status == "success"
                                 ? "<h1>PayPal connected</h1><p>You can close this window.</p>"
                                 : "<h1>PayPal login failed</h1><p>You can close this window.</p>"),
                        "text/html; charset=utf-8");
        return;
    }
    throw ApiError(404, "no such endpoint");
}

void App::Events(const httplib::Request& req, httplib::Response& res, const std::string& app_id) {
    // The whole header is the key here, with no "Bearer " in front as the admin interface expects.
    if (!SecretEquals(req.get_header_value("Authorization"), config_.settings.analytics_api_key)) {
        throw ApiError(401, "invalid API key");
    }
    if (app_id != config_.settings.analytics_app_id) {
        throw ApiError(404, "unknown application");
    }
    // Invalid lines need not fail the batch: they are passed on with the others and counted in the
    // answer.
    const auto lines = ParseEventBatch(req.body);
    const auto result = ledger_.StoreEvents(lines);
    Json events = Json::array();
    for (const auto& r : result.results) {
        events.push_back(Json{{"Result", r}});
    }
    SendJson(res, 200,
             Json{{"Total", result.total},
                  {"FailedTotalCount", result.invalid},
                  {"Events", std::move(events)}});
}

void App::Admin(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    // A header shorter than the prefix already differs in the comparison, so substr is reached
    // only when the prefix is there and cannot go out of range.
    if (auth.compare(0, bearer.size(), bearer) != 0 ||
        !SecretEquals(std::string_view(auth).substr(bearer.size()), config_.settings.admin_token)) {
        throw ApiError(401, "invalid admin token");
    }
    const auto seg = Segments(path);
    const std::string& m = req.method;
    const auto economy = CurrentEconomy();
    if (seg.size() == 1 && seg[0] == "totals" && m == "GET") {
        SendJson(res, 200, ledger_.Totals());
    } else if (seg.size() == 1 && seg[0] == "faults") {
        if (m == "GET") {
            SendJson(res, 200, faults_.Get());
        } else if (m == "PUT") {
            faults_.Set(ParseFaultRules(req.body));
            // Answers with the rules read back after the change, so the caller sees what is now in
            // force.
            SendJson(res, 200, faults_.Get());
        } else if (m == "DELETE") {
            faults_.Set({});
            SendJson(res, 200, faults_.Get());
        } else {
            throw ApiError(405, "method not allowed");
        }
    } else if (seg.size() == 1 && seg[0] == "settings" && (m == "GET" || m == "PUT")) {
        if (m == "PUT") {
            const Json doc = ParseObject(req.body);
            // A key that is absent leaves its setting alone, so an empty object changes nothing
            // and returns the current values.
            if (auto it = doc.find("assignNewUserIds"); it != doc.end()) {
                if (!it->is_boolean()) {
                    throw ApiError(400, "\"assignNewUserIds\" must be true or false");
                }
                assign_new_ids_ = it->get<bool>();
            }
            if (auto it = doc.find("clockOffsetSeconds"); it != doc.end()) {
                // A number with a decimal point is refused even when it is whole: 60 passes, 60.0
                // does not.
                if (!it->is_number_integer()) {
                    throw ApiError(400, "\"clockOffsetSeconds\" must be a whole number");
                }
                clock_.SetOffsetSeconds(it->get<std::int64_t>());
            }
        }
        SendJson(res, 200,
                 Json{{"assignNewUserIds", assign_new_ids_.load()},
                      {"clockOffsetSeconds", clock_.OffsetSeconds()}});
    } else if (seg.size() == 2 && seg[0] == "economy" && seg[1] == "reload" && m == "POST") {
        ReloadEconomy();
        // Fetches the economy again, because the local pointer still holds the one from before the
        // reload.
        SendJson(res, 200, CurrentEconomy()->ProvidersJson(PublicBase(req)));
    } else if (seg.size() >= 2 && seg[0] == "users") {
        const std::string& user = seg[1];
        // This id comes from the path and has not been through RequireUser, so its form is checked
        // here, ahead of the user actions.
        if (!IsValidUserId(user)) {
            throw ApiError(400, "malformed user id");
        }
        if (seg.size() == 2 && m == "GET") {
            SendJson(res, 200, ledger_.AdminUser(user, economy->currency));
        } else if (seg.size() == 3 && (seg[2] == "ban" || seg[2] == "unban") && m == "POST") {
            ledger_.SetBanned(user, seg[2] == "ban");
            SendJson(res, 200, Json{{"userId", user}, {"banned", seg[2] == "ban"}});
        } else if (seg.size() == 3 && seg[2] == "playtime" && m == "POST") {
            // Supplies the server's current time, taken from the clock that the settings can
            // shift.
            ledger_.BookPlaytime(user, ParsePlaytimeBooking(req.body, IsoTime(clock_.NowMs())));
            // Passing false reads the pending amount without acknowledging it.
            SendJson(
                res, 200,
                Json{{"userId", user}, {"pending", ledger_.LastSeenPlaytime(user, false).amount}});
        } else {
            throw ApiError(404, "no such endpoint");
        }
    } else if (seg.size() == 3 && seg[0] == "payouts" && seg[2] == "status" && m == "POST") {
        // The body is parsed before the ledger is touched, so a refused status leaves the payout
        // as it was.
        const std::string status = ParsePayoutStatusChange(req.body);
        ledger_.SetPayoutStatus(seg[1], status);
        SendJson(res, 200, Json{{"id", seg[1]}, {"status", status}});
    } else {
        throw ApiError(404, "no such endpoint");
    }
}

}  // namespace pw::server
