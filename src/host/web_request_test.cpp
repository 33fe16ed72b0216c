/*
 * Checks the web client end to end against a local test server, and the address rules on their
 * own. A typical case scripts an answer on server_, sends a request with Run, which steps the host
 * until the operation is done, and compares the response with what was scripted or what the server
 * recorded. The client belongs to the host's loop, but the extra CA file is process-wide, so the
 * fixture resets it after each test.
 */
#include "host/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "testing/host_fixture.h"
#include "testing/test_web_server.h"

namespace pw {
namespace {

using testing::ScriptedAnswer;
using testing::TestWebServer;

class WebRequestTest : public testing::HostFixture {
  protected:
    void TearDown() override {
        WebClient::SetExtraCaFile("");
        HostFixture::TearDown();
    }

    // Steps the host for up to 60 seconds of its own clock. If the request never ends, the
    // expectation fails and a default response with status 0 comes back, so a test that expects
    // status 0 should check the error text as well.
    WebResponse Run(WebRequest request) {
        auto op = loop().web().Send(std::move(request));
        EXPECT_TRUE(host().RunUntil([&] { return op->isDone(); }, 60));
        return op->response();
    }

    TestWebServer server_;
};

TEST_F(WebRequestTest, MethodsBodiesAndHeaderOrderReachTheWire) {
    server_.Answer("/echo", {200, R"({"ok":true})"});
    struct Case {
        std::string method;
        std::optional<std::string> body;
        bool expectBody;
        std::string expectText;
    };
    // The POST without a body still expects one, of length 0, unlike a GET. PUT and DELETE show
    // that the method word survives although their bodies go through libcurl's POST options.
    const std::vector<Case> cases = {
        {"GET", std::nullopt, false, ""},
        {"GET", std::string("ignored"), false, ""},  // a GET never carries a body
        {"POST", std::string(R"({"a":1})"), true, R"({"a":1})"},
        {"POST", std::nullopt, true, ""},
        {"PUT", std::string("{}"), true, "{}"},
        {"DELETE", std::string(R"({"id":3})"), true, R"({"id":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server_.ClearRequests();
        WebRequest r;
        r.method = c.method;
        r.url = server_.base() + "/echo?x=1";
        r.body = c.body;
        // Zeta before Alpha shows that the given order is kept, not sorted. The empty value has to
        // arrive as a header too, since libcurl would drop a plain "Empty:".
        r.headers = {
            {"Zeta", "1"}, {"Content-Type", "application/json"}, {"Alpha", "2"}, {"Empty", ""}};
        const auto response = Run(r);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.error, "");
        EXPECT_EQ(response.text, R"({"ok":true})");
        const auto seen = server_.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].target, "/echo?x=1");
        EXPECT_EQ(seen[0].hasBody, c.expectBody);
        EXPECT_EQ(seen[0].body, c.expectText);
        std::vector<std::string> ours;
        for (const auto& [name, value] : seen[0].headers) {
            // libcurl adds headers of its own, such as Host, so only the four set above are
            // compared.
            if (name == "Zeta" || name == "Content-Type" || name == "Alpha" || name == "Empty") {
                ours.push_back(name + "=" + value);
            }
            EXPECT_NE(name, "Expect");
        }
        EXPECT_EQ(ours, (std::vector<std::string>{"Zeta=1", "Content-Type=application/json",
                                                  "Alpha=2", "Empty="}));
    }
}

TEST_F(WebRequestTest, BodyWithoutContentTypeIsNotSentAsAForm) {
    server_.Answer("/p", {200, "{}"});
    WebRequest r;
    r.method = "POST";
    r.url = server_.base() + "/p";
    r.body = "{}";
    Run(r);
    const auto seen = server_.Requests();
    // libcurl labels a POST body as form data unless told otherwise. at(0) throws if no request
    // arrived, so the test cannot pass on an empty list.
    for (const auto& [name, value] : seen.at(0).headers) {
        EXPECT_NE(name, "Content-Type") << value;
    }
}

TEST_F(WebRequestTest, StatusesAndTransportFailures) {
    server_.Script("/s200", {{200, "fine"}});
    server_.Script("/s204", {{204, ""}});
    server_.Script("/s404", {{404, ""}});
    server_.Script("/s503", {{503, R"({"err":"down","code":7})"}});
    struct Case {
        std::string path;
        long status;
        std::string error;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {"/s200", 200, "", "fine"},
             {"/s204", 204, "", ""},
             {"/s404", 404, "HTTP/1.1 404 Not Found", ""},
             {"/s503", 503, "HTTP/1.1 503 Service Unavailable", R"({"err":"down","code":7})"}}) {
        SCOPED_TRACE(c.path);
        const auto response = Run({"GET", server_.base() + c.path, {}, {}, 15});
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(response.text, c.text);
        EXPECT_EQ(response.url, server_.base() + c.path);
    }

    // A failed connection has no HTTP status, and the wording is libcurl's, so the test asks only
    // for some error text.
    const auto refused = Run({"GET", TestWebServer::UnusedBase() + "/", {}, {}, 15});
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST_F(WebRequestTest, TimeOutEndsTheRequestWithoutAnAnswer) {
    server_.Answer("/slow", {200, "late", "text/plain", 1.5});
    // The answer is held back for 1.5 seconds and the limit is 1, so the timeout comes first.
    // libcurl's message also carries measured times, hence the search for a fragment.
    const auto response = Run({"GET", server_.base() + "/slow", {}, {}, 1});
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
}

TEST_F(WebRequestTest, RedirectsAreFollowedWithinTheRules) {
    server_.Answer("/from", {303, "", "", 0, {{"Location", "/to"}}});
    server_.Answer("/to", {200, "arrived"});
    server_.Answer("/away", {302, "", "", 0, {{"Location", "http://192.0.2.1/x"}}});
    // The 303 has to turn this POST into a GET, and its relative "/to" has to show up in the
    // response as a full address.
    const auto moved = Run({"POST", server_.base() + "/from", std::string("{}"), {}, 15});
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.text, "arrived");
    EXPECT_EQ(moved.url, server_.base() + "/to");
    EXPECT_EQ(server_.Requests().back().method, "GET");

    const auto away = Run({"GET", server_.base() + "/away", {}, {}, 15});
    // This is 0 and not 302 because Finish refuses the next address before it copies the status.
    EXPECT_EQ(away.status, 0);
    EXPECT_NE(away.error.find("loopback"), std::string::npos) << away.error;
    EXPECT_EQ(server_.RequestCount(), 3u);
}

TEST(WebRequestRules, PlainHttpOnlyToLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // A domain name that begins like a loopback address, and the IPv6 address right after
    // loopback, catch a check that compares only part of the host. FTP to loopback is refused
    // because the exception holds for HTTP alone.
    for (const Case& c :
         {Case{"http://127.0.0.1:8080/x", true}, Case{"http://127.1.2.3/", true},
          Case{"http://[::1]:9/", true}, Case{"http://LOCALHOST/", true},
          Case{"https://example.com/", true}, Case{"HTTPS://example.com/", true},
          Case{"http://example.com/", false}, Case{"http://10.0.0.1/", false},
          Case{"http://127.0.0.1.example.com/", false}, Case{"http://[::2]/", false},
          Case{"file:///etc/passwd", false}, Case{"ftp://127.0.0.1/", false},
          Case{"not a url", false}, Case{"", false}}) {
        EXPECT_EQ(RefusalReason(c.url).empty(), c.allowed) << c.url;
    }
}

TEST_F(WebRequestTest, RefusedAddressFailsWithoutTouchingTheNetwork) {
    const auto response = Run({"GET", "http://192.0.2.1/", {}, {}, 15});
    EXPECT_EQ(response.status, 0);
    // The exact text is RefusalReason's, which shows that the request was turned down before
    // libcurl got it.
    EXPECT_EQ(response.error, "Plain HTTP is allowed only to loopback addresses");
}

TEST_F(WebRequestTest, TlsIsVerifiedAndAnExtraCaFileIsTrusted) {
    struct Case {
        const char* names;
        bool trustIt;
        bool expectOk;
    };
    // In turn: an unknown issuer, a trusted one with a matching name, and a trusted one with a
    // wrong name. The last shows that the extra CA file does not switch off the host name check.
    for (const Case& c :
         {Case{"DNS:localhost,IP:127.0.0.1", false, false},
          Case{"DNS:localhost,IP:127.0.0.1", true, true}, Case{"DNS:other.example", true, false}}) {
        SCOPED_TRACE(std::string(c.names) + (c.trustIt ? " trusted" : " untrusted"));
        testing::TempDir certDir;
        const auto cert = testing::TestCertificate::Create(certDir.path(), c.names);
        TestWebServer tls({false, false, &cert});
        tls.Answer("/t", {200, "secret"});
        // Has to come before Run, because Send copies the path. Setting it in each round also
        // replaces the path of the round before.
        WebClient::SetExtraCaFile(c.trustIt ? cert.certFile.string() : "");
        const auto response = Run({"GET", tls.base() + "/t", {}, {}, 15});
        EXPECT_EQ(response.status == 200, c.expectOk) << response.error;
        EXPECT_EQ(response.text, c.expectOk ? "secret" : "");
        EXPECT_EQ(response.error.empty(), c.expectOk) << response.error;
    }
}

TEST_F(WebRequestTest, VirtualClockWaitsForRequestsInFlightWhichRunSideBySide) {
    server_.Answer("/slow", {200, "done", "text/plain", 0.3});
    // The host's clock should hardly move during the requests, while the real clock shows whether
    // they overlapped.
    const double start = host().now();
    const auto wallStart = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<WebRequestOperation>> ops;
    for (int i = 0; i < 6; ++i) {
        ops.push_back(loop().web().Send({"GET", server_.base() + "/slow", {}, {}, 15}));
    }
    // Nothing else is waiting: an idle host would jump straight to the end of the hour.
    ASSERT_TRUE(host().RunUntil(
        [&] {
            for (const auto& op : ops) {
                if (!op->isDone()) {
                    return false;
                }
            }
            return true;
        },
        3600));
    // One after another, six answers of 0.3 seconds would take at least 1.8; side by side they
    // need little more than 0.3.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    for (const auto& op : ops) {
        EXPECT_EQ(op->response().text, "done");
    }
    // Answered in the frame after the send: the virtual clock stood still meanwhile.
    EXPECT_LE(host().now() - start, 2.5 * host().options().frameDelta);
    EXPECT_LT(wall, 6 * 0.3);  // side by side, not one after another
}

}  // namespace
}  // namespace pw
