/*
 * Tests the page server from outside, with real HTTP requests to an instance on a free loopback
 * port and a temporary folder as its web root. The fixture starts the server, records the input
 * events its handler receives and stops it again. The stream test reads on a second thread while
 * the test body publishes, and the web view test puts a small login server behind a forwarded
 * prefix. Handlers run on server threads, so what they record is guarded by a mutex.
 */
#include "host/browser/page_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace pw {
namespace {

class PageServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // TearDown deletes the whole folder, so its name carries the seed and the fixture's
        // address to make a clash with another run unlikely.
        root = std::filesystem::temp_directory_path() /
               ("pw-page-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root);
        std::ofstream(root / "index.html") << "<p>page</p>";
        PageServer::Handlers handlers;
        handlers.input = [this](float x, float y, const std::string& e) {
            std::lock_guard lock(mutex);
            // The cast drops the fraction, so a press at 540, 300.5 is recorded as "540,300:down".
            inputs.push_back(std::to_string(static_cast<int>(x)) + "," +
                             std::to_string(static_cast<int>(y)) + ":" + e);
        };
        handlers.state = [] { return std::string(R"({"coins":5})"); };
        server = std::make_unique<PageServer>(root.string(), PageServer::NewToken(), handlers);
        // Port 0 takes any free port, so the client below can be built only after Start has set
        // port().
        ASSERT_TRUE(server->Start(0));
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    void TearDown() override {
        // Stopping joins the server's thread before the folder goes and before the members its
        // handlers use are destroyed.
        server->Stop();
        std::filesystem::remove_all(root);
    }
    std::string WithToken(const std::string& path) const {
        // "/state" gets "?token=", while "/a?b=1" gets "&token=", so a query already there
        // survives.
        return path + (path.find('?') == std::string::npos ? "?" : "&") +
               "token=" + server->token();
    }

    std::filesystem::path root;
    std::unique_ptr<PageServer> server;
    std::unique_ptr<httplib::Client> client;
    std::mutex mutex;
    std::vector<std::string> inputs;
};

TEST_F(PageServerTest, EveryRequestNeedsTheTokenInTheAddressOrTheCookie) {
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    };
    const std::string token = server->token();
    std::string wrong = token;
    // The changed digit always differs and the length stays at 64, so the comparison must fail on
    // the content and not on the size.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // The empty and the shortened token fail on their size. The cookie case puts another cookie
    // first, so the header has to be searched. The last two carry the right token and still get
    // 404: one file does not exist, the other lies outside the web root.
    const std::vector<Case> cases{
        {"/index.html", {}, 403},
        {"/state", {}, 403},
        {"/index.html?token=" + wrong, {}, 403},
        {"/index.html?token=", {}, 403},
        {"/index.html?token=" + token.substr(0, 10), {}, 403},
        {"/index.html", {{"Cookie", "pw_token=" + wrong}}, 403},
        {"/index.html?token=" + token, {}, 200},
        {"/index.html", {{"Cookie", "other=1; pw_token=" + token}}, 200},
        {"/state?token=" + token, {}, 200},
        {"/missing.html?token=" + token, {}, 404},
        {"/../page_server_test.cpp?token=" + token, {}, 404},
    };
    for (const auto& c : cases) {
        auto res = client->Get(c.path.c_str(), c.headers);
        // A request without an answer gives an empty result, which must not be dereferenced on the
        // next line.
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
    auto res = client->Get(WithToken("/index.html").c_str());
    EXPECT_NE(res->get_header_value("Set-Cookie").find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(client->Get(WithToken("/state").c_str())->body, R"({"coins":5})");
}

TEST_F(PageServerTest, InputIsCheckedBeforeItReachesTheGame) {
    // Negative points pass because the limit applies to the magnitude. 1e300 is a number but lies
    // beyond the limit of 1e6, and "1" is a string.
    const std::vector<std::pair<std::string, int>> cases{
        {R"({"e":"down","x":540,"y":300.5})", 204},
        {R"({"e":"move","x":560,"y":310})", 204},
        {R"({"e":"release","x":541,"y":301})", 204},
        {R"({"e":"up","x":-3,"y":0})", 204},
        {R"({"e":"click","x":10,"y":20})", 204},
        {R"({"e":"drag","x":1,"y":1})", 400},
        {R"({"e":"down","x":"1","y":1})", 400},
        {R"({"e":"down","x":1e300,"y":1})", 400},
        {R"({"e":"down","x":1})", 400},
        {R"({"e":7,"x":1,"y":1})", 400},
        {R"({"x":1,"y":1})", 400},
        {R"([1,2])", 400},
        {"not json", 400},
    };
    for (const auto& [body, status] : cases) {
        auto res = client->Post(WithToken("/input").c_str(), body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status) << body;
    }
    std::lock_guard lock(mutex);
    // The five accepted events and nothing from the refused bodies. The posts run one after
    // another and the handler finishes before each answer, so the order is fixed.
    EXPECT_EQ(inputs, (std::vector<std::string>{"540,300:down", "560,310:move", "541,301:release",
                                                "-3,0:up", "10,20:click"}));
}

TEST_F(PageServerTest, APageGetsTheKeyframeThenOnlyChanges) {
    std::atomic<bool> done{false};
    std::string received;
    std::thread reader([&] {
        httplib::Client c("127.0.0.1", server->port());
        // The stream has no end of its own, so the receiver returns false once "second" has
        // arrived, and that makes Get return.
        c.Get(WithToken("/stream").c_str(), [&](const char* data, std::size_t n) {
            received.append(data, n);
            return received.find("second") == std::string::npos;
        });
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The request flag is raised after the client joined the list, so once it is seen, Publish
    // reaches the reader.
    while (!server->TakeKeyframeRequest() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server->Publish("before", false);  // not ready for changes before its keyframe
    server->Publish("key", true);
    server->Publish("second", false);
    // After the join the test thread alone uses received, so it needs no lock.
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(received, "data: key\n\ndata: second\n\n");
    // Counted once written, which the reader may see first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (server->streamBytes() < received.size() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 11 bytes for "key" and 14 for "second", framing included, make 25.
    EXPECT_EQ(server->streamBytes(), received.size());
}

// A login server of its own for the web view tests: a form page, a form answer that redirects
// to a finishing page on its own origin, and a note of the cookies it was sent.
class LoginServer {
  public:
    // Binding comes first so that port_ is known before the thread starts. The wait lets the tests
    // send requests at once and gives the destructor's stop() a running server to end.
    LoginServer() {
        server_.Get("/pp/login", [this](const httplib::Request& req, httplib::Response& res) {
            Note(req);
            res.set_content("<form method=\"post\" action=\"/pp/approve\"></form>", "text/html");
        });
        server_.Post("/pp/approve", [this](const httplib::Request& req, httplib::Response& res) {
            Note(req);
            body_ = req.body;
            res.status = 303;
            // An absolute address on this server's own origin, the form that the page server has
            // to shorten to a path.
            res.set_header("Location", origin() + "/pp/finished?status=success");
        });
        // Exists here but outside "/pp/", so a 404 through the page server comes from the prefix
        // rule and not from a missing page.
        server_.Get("/other", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not for the frame", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LoginServer() {
        server_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string cookies() {
        std::lock_guard lock(mutex_);
        return cookies_;
    }
    std::string body() {
        std::lock_guard lock(mutex_);
        return body_;
    }

  private:
    void Note(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        // Appended over all noted requests, so a single empty result speaks for the form page and
        // the posted form together.
        cookies_ += req.get_header_value("Cookie");
    }
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string cookies_, body_;
};

TEST_F(PageServerTest, WebViewPagesComeThroughThePageOriginAndNothingElseDoes) {
    LoginServer login;
    // Only plain HTTP on loopback, and only folders.
    for (const auto& [origin, prefix] :
         std::vector<std::pair<std::string, std::string>>{{"https://127.0.0.1:9", "/pp/"},
                                                          {"http://10.0.0.1:80", "/pp/"},
                                                          {"http://127.0.0.1:9/x", "/pp/"},
                                                          {login.origin(), "/pp"},
                                                          {login.origin(), "/"},
                                                          {login.origin(), "/pp/../"}}) {
        // Each pair breaks one rule: the scheme, the loopback host, an origin without a path, the
        // closing slash, more than a bare slash, and no "..".
        EXPECT_FALSE(server->Forward(origin, prefix)) << origin << " " << prefix;
    }
    ASSERT_TRUE(server->Forward(login.origin(), "/pp/"));

    // Sent as a cookie and not in the address, so the login server would note it if it were passed
    // on.
    const httplib::Headers cookie{{"Cookie", "pw_token=" + server->token()}};
    auto page = client->Get("/pp/login?session=s1", cookie);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("/pp/approve"), std::string::npos);
    auto answer =
        client->Post("/pp/approve", cookie, "session=s1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 303);
    // The redirect stays on the page's origin, so the frame's next page comes through it too.
    EXPECT_EQ(answer->get_header_value("Location"), "/pp/finished?status=success");
    EXPECT_EQ(login.body(), "session=s1");
    EXPECT_EQ(login.cookies(), "") << "the page's token never leaves it";

    EXPECT_EQ(client->Get("/pp/login")->status, 403) << "the frame's pages need the token too";
    EXPECT_EQ(client->Get(WithToken("/other").c_str())->status, 404);
}

TEST_F(PageServerTest, WebViewReportsAreChecked) {
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"id":1,"path":"/pp/finished?status=success"})", true},
        {R"({"id":2,"close":true})", true},
        {R"({"id":0,"path":"/a"})", false},
        {R"({"id":1.5,"path":"/a"})", false},
        {R"({"id":1,"path":"http://elsewhere/"})", false},
        {R"({"id":1,"close":false})", false},
        {R"({"id":1})", false},
        {R"("x")", false},
    };
    for (const auto& [body, ok] : cases) {
        // The parser is checked directly and then through the route. The fixture sets no webView
        // handler, so the 204 depends on the parser alone.
        EXPECT_EQ(PageServer::ParseWebViewReport(body).has_value(), ok) << body;
        auto res = client->Post(WithToken("/webview").c_str(), body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, ok ? 204 : 400) << body;
    }
}

}  // namespace
}  // namespace pw
