#include "testing/test_web_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace pw::testing {
namespace {

// Takes the text before the blank line, so the last header has no line end and leaves through the
// npos branch. Order, spelling and duplicates are kept; a line without a colon is skipped.
HeaderList ParseHeaderBlock(std::string_view block) {
    HeaderList headers;
    block.remove_prefix(std::min(block.size(), block.find("\r\n") + 2));  // request line
    while (!block.empty()) {
        const auto eol = block.find("\r\n");
        const std::string_view line = block.substr(0, eol);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        if (eol == std::string_view::npos) {
            break;
        }
        block.remove_prefix(eol + 2);
    }
    return headers;
}

// send may take only part of the data, so the loop advances by n until nothing is left.
// MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end the
// test process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Finds the port the system chose after a bind to port 0 or a connect.
int LocalPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Frees on every way out of the scope, exceptions included; OpenSSL's free functions accept null.
// Do not copy one, or the pointer is freed twice.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    ~Owned() { Free(p); }
};

}  // namespace

// Makes a self-signed certificate: subject and issuer are the same name, and its own key signs it.
// The names use OpenSSL's subjectAltName syntax, such as DNS:localhost,IP:127.0.0.1.
TestCertificate TestCertificate::Create(const std::filesystem::path& folder,
                                        const std::string& names) {
    Owned<EVP_PKEY, EVP_PKEY_free> key{EVP_EC_gen("P-256")};
    Owned<X509, X509_free> cert{X509_new()};
    if (key.p == nullptr || cert.p == nullptr) {
        throw std::runtime_error("cannot make a test certificate");
    }
    // Versions count from 0, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.p, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.p), 1);
    // Valid from an hour ago, which tolerates a slow clock, until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.p), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.p), 86400);
    X509_set_pubkey(cert.p, key.p);
    X509_NAME* name = X509_get_subject_name(cert.p);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("prizewheel test"), -1, -1,
                               0);
    X509_set_issuer_name(cert.p, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.p, cert.p, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, names},
                                     std::pair{NID_basic_constraints, std::string("CA:TRUE")}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        // X509_add_ext stores a copy, so ext still has to be freed here.
        X509_add_ext(cert.p, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers everything set above, so signing has to come last.
    X509_sign(cert.p, key.p, EVP_sha256());

    TestCertificate out{folder / "cert.pem", folder / "key.pem"};
    FILE* c = std::fopen(out.certFile.c_str(), "wb");
    FILE* k = std::fopen(out.keyFile.c_str(), "wb");
    if (c == nullptr || k == nullptr) {
        throw std::runtime_error("cannot write the test certificate");
    }
    PEM_write_X509(c, cert.p);
    PEM_write_PrivateKey(k, key.p, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
    return out;
}

TestWebServer::TestWebServer(Options options) : options_(options) {
    if (options_.tls != nullptr) {
        server_ = std::make_unique<httplib::SSLServer>(options_.tls->certFile.c_str(),
                                                       options_.tls->keyFile.c_str());
        // The relay would see only encrypted bytes here and could not read the headers.
        options_.recordHeaderOrder = false;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->set_tcp_nodelay(true);  // no Nagle wait on the split header and body writes
    // Relay notes only the first header block of a connection, so recording allows one request per
    // connection.
    if (!options_.keepAlive || options_.recordHeaderOrder) {
        server_->set_keep_alive_max_count(1);
    }
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        r.body = req.body;
        r.hasBody = req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
        {
            // The lock ends with this block, before Next takes it again and before any delay, so a
            // slow answer does not block other threads.
            std::lock_guard lock(mutex_);
            // The remote port is the relay's local port, the key Relay stored under. The entry is
            // erased because a later connection may get the same port.
            if (auto it = wireHeaders_.find(req.remote_port); it != wireHeaders_.end()) {
                r.headers = std::move(it->second);
                wireHeaders_.erase(it);
            } else {
                for (const auto& [k, v] : req.headers) {
                    r.headers.emplace_back(k, v);
                }
            }
            requests_.push_back(std::move(r));
        }
        // The path has no query string, while the recorded target keeps it.
        const ScriptedAnswer answer = Next(req.path);
        if (answer.delaySeconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(answer.delaySeconds));
        }
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) {
            res.set_header(k, v);
        }
        if (!answer.body.empty()) {
            res.set_content(answer.body, answer.contentType);
        }
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    innerPort_ = server_->bind_to_any_port("127.0.0.1");
    if (innerPort_ <= 0) {
        throw std::runtime_error("test server cannot bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Once this loop ends the server accepts requests, and the destructor's stop will meet a
    // running server.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    port_ = innerPort_;
    if (options_.recordHeaderOrder) {
        relaySocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in addr = Loopback(0);
        if (relaySocket_ < 0 ||
            ::bind(relaySocket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(relaySocket_, 64) != 0) {
            throw std::runtime_error("test server cannot listen on 127.0.0.1");
        }
        port_ = LocalPort(relaySocket_);
        relayThread_ = std::thread([this] { RelayLoop(); });
    }
}

// The order matters. The flag is set before shutdown wakes accept4, so RelayLoop sees it and
// returns. Only that thread adds to relays_, so the list can be walked without a lock once it is
// joined. The inner server stops last.
TestWebServer::~TestWebServer() {
    stopping_ = true;
    if (relaySocket_ >= 0) {
        ::shutdown(relaySocket_, SHUT_RDWR);
        relayThread_.join();
        ::close(relaySocket_);
        for (auto& t : relays_) {
            t.join();
        }
    }
    server_->stop();
    thread_.join();
}

void TestWebServer::RelayLoop() {
    for (;;) {
        const int client = ::accept4(relaySocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // Only a failure during shutdown ends the loop; after others, such as an interrupted
            // call, it accepts again.
            if (stopping_) {
                return;
            }
            continue;
        }
        relays_.emplace_back([this, client] { Relay(client); });
    }
}

// Owns the client socket and closes it on each way out. The end of either side ends both
// directions.
void TestWebServer::Relay(int client) {
    const int inner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = Loopback(innerPort_);
    if (inner < 0 || ::connect(inner, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(client);
        if (inner >= 0) {
            ::close(inner);
        }
        return;
    }
    const int innerLocalPort = LocalPort(inner);
    std::string head;
    bool noted = false;
    pollfd fds[2] = {{client, POLLIN, 0}, {inner, POLLIN, 0}};
    char buffer[16 * 1024];
    bool open = true;
    while (open && !stopping_) {
        // The 100 ms limit lets the loop notice stopping_ while both sides are silent.
        if (::poll(fds, 2, 100) < 0) {
            break;
        }
        for (int i = 0; i < 2 && open; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            if (i == 0 && !noted) {
                // The header block may arrive in several reads, so the bytes are gathered and
                // searched again each time.
                head.append(buffer, static_cast<std::size_t>(n));
                if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
                    std::lock_guard lock(mutex_);
                    // Stored before the bytes that complete the block are passed on below, so the
                    // handler finds the entry when it runs.
                    wireHeaders_[innerLocalPort] =
                        ParseHeaderBlock(std::string_view(head).substr(0, end));
                    noted = true;
                }
            }
            open = SendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(client);
    ::close(inner);
}

// Takes a free port and closes it without ever listening, so a connection to the address is
// refused.
std::string TestWebServer::UnusedBase() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = Loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("cannot bind to 127.0.0.1");
    }
    const int port = LocalPort(fd);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string TestWebServer::base() const {
    return std::string(options_.tls != nullptr ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

// Replaces any earlier script for the path and starts at its first answer.
void TestWebServer::Script(const std::string& path, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[path] = {std::move(answers), 0};
}

ScriptedAnswer TestWebServer::Next(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(path);
    if (it == scripts_.end() || it->second.first.empty()) {
        return ScriptedAnswer{404, "", "", 0, {}};
    }
    auto& [answers, next] = it->second;
    // The last answer repeats: with two answers, requests 1, 2 and 3 get indexes 0, 1 and 1. The
    // check for an empty list above keeps size() - 1 from wrapping round.
    const ScriptedAnswer a = answers[std::min(next, answers.size() - 1)];
    ++next;
    return a;
}

// Returns a copy made under the lock, so a test can read it while the server goes on recording.
std::vector<RecordedRequest> TestWebServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestWebServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Forgets the requests only; the scripts keep their position.
void TestWebServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace pw::testing
