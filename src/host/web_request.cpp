/*
 * Sends HTTP and HTTPS requests through a libcurl multi handle that is stepped by hand. Send
 * either queues a refusal on finished_ or starts a Transfer in running_. Pump moves the transfers
 * on and gives each ended one to Finish, which restarts it for an allowed redirect or queues its
 * response. Poll then hands queued responses to their operations, so waiting callbacks run inside
 * Poll. Only the extra CA path is guarded by a mutex; calls on one client must not overlap.
 */
#include "host/web_request.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <stdexcept>

namespace pw {
namespace {

// A body larger than this is a fault of the other side, not something to keep in memory.
constexpr std::size_t kMaxResponseBytes = 64u << 20;
// After ten followed redirects, a further one is handed back as an ordinary answer with its 3xx
// status and no error.
constexpr int kMaxRedirects = 10;

std::mutex& CaMutex() {
    static std::mutex m;
    return m;
}
std::string& CaFileSlot() {
    static std::string path;
    return path;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

std::optional<UrlParts> SplitUrl(std::string_view url) {
    CURLU* handle = curl_url();
    if (handle == nullptr) {
        return std::nullopt;
    }
    std::optional<UrlParts> parts;
    const std::string text(url);
    // Without flags libcurl guesses no scheme, so "not a url" fails here. The strings it returns
    // must go back through curl_free, which accepts null.
    if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            parts = UrlParts{scheme, host};
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return parts;
}

bool IsLoopbackHost(std::string_view host) {
    if (EqualsIgnoreCase(host, "localhost")) {
        return true;
    }
    // libcurl gives an IPv6 host with its brackets, which inet_pton does not take.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string inner(host.substr(1, host.size() - 2));
        in6_addr v6{};
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    const std::string text(host);
    in_addr v4{};
    // Only a full dotted quad parses, so a domain name that merely begins like one does not match.
    // The top byte decides: 0x7F010203 >> 24 is 127.
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// libcurl calls this while it sets up a TLS context. The file's certificates join those already in
// the store; a file that cannot be loaded fails the transfer instead of letting it go on without
// them.
CURLcode AddExtraCa(CURL*, void* sslContext, void* path) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (X509_STORE_load_file(store, static_cast<const std::string*>(path)->c_str()) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

void WebRequestOperation::OnCompleted(std::function<void()> callback) {
    if (done_) {
        callback();
    } else {
        callbacks_.push_back(std::move(callback));
    }
}

void WebRequestOperation::Complete(WebResponse response) {
    if (done_) {
        return;
    }
    response_ = std::move(response);
    // Set before the callbacks run, so one that calls OnCompleted again has its new callback run
    // at once instead of stored where nothing would run it.
    done_ = true;
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks) {
        cb();
    }
}

bool IsLoopbackHttpUrl(std::string_view url) {
    const auto parts = SplitUrl(url);
    return parts && EqualsIgnoreCase(parts->scheme, "http") && IsLoopbackHost(parts->host);
}

std::string RefusalReason(std::string_view url) {
    const auto parts = SplitUrl(url);
    if (!parts) {
        return "Malformed address";
    }
    if (EqualsIgnoreCase(parts->scheme, "https")) {
        return "";
    }
    if (EqualsIgnoreCase(parts->scheme, "http")) {
        return IsLoopbackHost(parts->host) ? ""
                                           : "Plain HTTP is allowed only to loopback addresses";
    }
    return "Unsupported protocol";
}

// Owns what one request needs while libcurl works on it. libcurl keeps raw pointers to this object
// and to its error buffer, body, header list and caFile, so it must stay at one address and keep
// these unchanged during a transfer; running_ therefore stores unique_ptrs. The easy handle has to
// be out of the multi handle before the destructor runs.
struct WebClient::Transfer {
    std::shared_ptr<WebRequestOperation> operation;
    WebRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string caFile;
    std::string text;
    std::string statusLine;
    std::array<char, CURL_ERROR_SIZE> error{};
    int redirects = 0;
    bool tooLarge = false;

    ~Transfer() {
        curl_slist_free_all(headers);
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        // Taking fewer bytes than offered makes libcurl abort with a write error; tooLarge lets
        // Finish name the real cause.
        if (t->text.size() + n > kMaxResponseBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->text.append(data, n);
        return n;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        std::string_view line(data, n);
        // Each call brings one header line, without a terminating null. A new status line replaces
        // the one before, so the final answer's line remains.
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.remove_suffix(1);
            }
            t->statusLine.assign(line);
            t->text.clear();  // an interim answer (100 Continue) has no body of its own
        }
        return n;
    }

    // Sets the handle up for `request` as it stands (a redirect changes it in place).
    void Configure() {
        if (easy == nullptr) {
            easy = curl_easy_init();
            if (easy == nullptr) {
                throw std::runtime_error("libcurl could not make a request handle");
            }
        } else {
            // Clears the options but keeps open connections, so a redirect to the same host can
            // reuse one. It comes before the header list is freed because the handle still points
            // at that list.
            curl_easy_reset(easy);
        }
        curl_slist_free_all(headers);
        headers = nullptr;
        text.clear();
        statusLine.clear();
        error.fill('\0');

        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Finish follows redirects itself, so that RefusalReason sees each new address before
        // anything is sent there.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error.data());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // With caching on, handles could share a CA store, and the certificates AddExtraCa puts
        // there would also count for other requests.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        if (!caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &caFile);
        }
        if (request.timeoutSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1000L * request.timeoutSeconds);
        }

        const bool get = EqualsIgnoreCase(request.method, "GET");
        const bool sendsBody = !get && request.body.has_value();
        if (get) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (sendsBody || EqualsIgnoreCase(request.method, "POST")) {
                static const char kNoBody[] = "";
                const char* data = request.body ? request.body->data() : kNoBody;
                const std::size_t size = request.body ? request.body->size() : 0;
                // The size is explicit because a body may contain null bytes; libcurl does not
                // copy the data. POSTFIELDS also makes the request a POST, and CUSTOMREQUEST then
                // swaps only the method word, so a PUT of "{}" sends two bytes as PUT. A POST
                // without a body sends length 0.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
            }
            if (!EqualsIgnoreCase(request.method, "POST")) {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            }
        }

        bool hasContentType = false;
        for (const auto& [name, value] : request.headers) {
            hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
            // "Name;" is libcurl's way of sending a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        if (sendsBody && !hasContentType) {
            headers = curl_slist_append(headers, "Content-Type:");  // not a form
        }
        // Keeps libcurl from adding "Expect: 100-continue" to larger bodies and waiting for the
        // go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
};

WebClient::WebClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        throw std::runtime_error("libcurl could not start");
    }
}

// Handles must leave the multi handle before they are freed. Operations not yet reported stay
// undone, and their callbacks do not run.
WebClient::~WebClient() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& t : running_) {
        curl_multi_remove_handle(multi, t->easy);
    }
    running_.clear();
    curl_multi_cleanup(multi);
}

void WebClient::SetExtraCaFile(std::string path) {
    std::lock_guard lock(CaMutex());
    CaFileSlot() = std::move(path);
}

std::string WebClient::ExtraCaFile() {
    std::lock_guard lock(CaMutex());
    return CaFileSlot();
}

// A refusal goes through finished_ just as an answer does, so the caller has time to register
// callbacks before either arrives. The CA path is copied now; a later SetExtraCaFile does not
// affect this request or its redirects.
std::shared_ptr<WebRequestOperation> WebClient::Send(WebRequest request) {
    auto operation = std::make_shared<WebRequestOperation>();
    ++pending_;
    if (auto reason = RefusalReason(request.url); !reason.empty()) {
        WebResponse refused;
        refused.error = std::move(reason);
        refused.url = request.url;
        finished_.emplace_back(operation, std::move(refused));
        return operation;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->operation = operation;
    transfer->request = std::move(request);
    transfer->caFile = ExtraCaFile();
    Start(std::move(transfer));
    return operation;
}

void WebClient::Start(std::unique_ptr<Transfer> transfer) {
    transfer->Configure();
    curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy);
    running_.push_back(std::move(transfer));
}

void WebClient::Pump() {
    if (running_.empty()) {
        return;
    }
    auto* multi = static_cast<CURLM*>(multi_);
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Read the result first: removing the handle invalidates msg.
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        Finish(t, code);
    }
}

void WebClient::Finish(Transfer* t, int curlCode) {
    auto it =
        std::find_if(running_.begin(), running_.end(), [t](const auto& p) { return p.get() == t; });
    if (it == running_.end()) {
        return;
    }
    std::unique_ptr<Transfer> transfer = std::move(*it);
    running_.erase(it);

    WebResponse response;
    long status = 0;
    char* effective = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective != nullptr ? effective : t->request.url;
    if (curlCode == CURLE_OK) {
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // libcurl resolves a relative Location against the request's address, so "/to" comes back
        // as a full URL. The string belongs to the easy handle, which Start resets, so it is
        // copied into next before that.
        curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && location != nullptr && t->redirects < kMaxRedirects) {
            const std::string next = location;
            if (auto reason = RefusalReason(next); !reason.empty()) {
                response.error = "Redirect to " + next + " refused: " + reason;
                finished_.emplace_back(std::move(t->operation), std::move(response));
                return;
            }
            // As browsers do: 303 always, and 301/302 after a POST, go on as a GET.
            if (status == 303 ||
                ((status == 301 || status == 302) && EqualsIgnoreCase(t->request.method, "POST"))) {
                t->request.method = "GET";
                t->request.body.reset();
            }
            t->request.url = next;
            ++t->redirects;
            Start(std::move(transfer));
            return;
        }
        response.status = status;
        response.text = std::move(t->text);
        if (status >= 400) {
            response.error =
                t->statusLine.empty() ? "HTTP " + std::to_string(status) : t->statusLine;
        }
    } else {
        // The size limit comes first because libcurl itself would report it only as a failed
        // write. Text received before a failure is not passed on.
        response.error = t->tooLarge   ? "Response body too large"
                         : t->error[0] ? std::string(t->error.data())
                                       : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    }
    finished_.emplace_back(std::move(t->operation), std::move(response));
}

void WebClient::Poll() {
    Pump();
    if (finished_.empty()) {
        return;
    }
    // A callback may call Send, which can append to finished_. Working on a moved-out batch keeps
    // this loop valid and leaves such additions to the next Poll. pending_ drops before Complete,
    // so a callback no longer finds its own request counted.
    auto batch = std::move(finished_);
    finished_.clear();
    for (auto& [operation, response] : batch) {
        --pending_;
        operation->Complete(std::move(response));
    }
}

void WebClient::WaitForTransfers() {
    auto* multi = static_cast<CURLM*>(multi_);
    while (!running_.empty()) {
        Pump();
        if (running_.empty()) {
            break;
        }
        // Sleeps until a socket is ready or 100 ms have passed, instead of spinning. A redirect
        // puts its transfer back in running_, so the wait covers later hops too.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
}

}  // namespace pw
