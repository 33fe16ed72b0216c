/*
 * Runs API calls end to end against a scripted web server, on a host clock that moves forward
 * virtually so that long back-offs finish quickly. A request test typically scripts an answer,
 * binds an AsyncRequest to the session and hands it to Call, which pumps the host until the task
 * ends. It then compares the response, the requests the server saw and the log. Loops that check
 * log lines clear the log for each case, so one case cannot satisfy the next. The tests at the end
 * cover waiting routines, key settings, back-off arithmetic and type names.
 */
#include "online/session_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/build_settings.h"
#include "host/host_object.h"
#include "host/log.h"
#include "online/api_keys.h"
#include "online/async_request.h"
#include "online/online_request_common.h"
#include "online/wait_for_task_completion.h"
#include "persistence/online_result_common.h"
#include "testing/host_fixture.h"
#include "testing/test_web_server.h"

namespace pw::Online {
namespace {

using testing::ScriptedAnswer;
using testing::TestWebServer;

// Fields are written in the order they are visited here, after those of the common base. The
// expected request bodies below depend on that order.
struct PingRequest : OnlineRequestCommon {
    std::string name;
    std::int32_t n = 0;
    bool flag = false;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineRequestCommon::Fields(self, v);
        v("name", self.name);
        v("n", self.n);
        v("flag", self.flag);
    }
};

// The defaults differ from the values the server sends, so a test can tell a parsed key from a
// missing one.
struct PingResult : OnlineResultCommon {
    std::string message = "default";
    std::int32_t value = -1;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("message", self.message);
        v("value", self.value);
    }
};

struct Item {
    std::int32_t id = 0;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
    }
};

// The key given in Fields must match the one MakeApiCall wraps around a bare array: [] is parsed
// as {"arrayContainer":[]}.
struct ItemList : OnlineResultCommon {
    std::vector<Item> arrayContainer;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("arrayContainer", self.arrayContainer);
    }
};

}  // namespace

// GoogleTest looks this overload up by argument type, so a failed comparison shows the error's
// text and code.
void PrintTo(const EndpointError& e, std::ostream* os) {
    *os << "{err: \"" << e.err << "\", code: " << e.code << "}";
}

namespace {

// Gives each test a fresh server, header set and session. The test keeps its own pointer to the
// header set, so it can change what later requests send.
class SessionApiTest : public testing::HostFixture {
  protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The names are not in alphabetical order, so a header set that sorted its entries would
        // fail the order checks.
        headers_ = std::make_shared<RequestHeaders>(RequestHeaders{
            {"X-Api-Key", "k"}, {"Content-Type", "application/json"}, {"A-Last", "1"}});
        session_ = std::make_unique<SessionApi>(server_.base(), headers_);
    }

    template <class Req, class Res>
    std::optional<AsyncResponse<Res>> Call(AsyncRequest<Req, Res>& endpoint,
                                           std::optional<Req> request = std::nullopt) {
        auto task = endpoint.MakeApiCall(std::move(request));
        // The limit must leave room for the 780 s of waiting in a fully retried call. EXPECT is
        // used because GoogleTest's fatal assertions need a function that returns void.
        EXPECT_TRUE(host().RunUntil([&] { return task.IsCompleted(); }, 7200));
        // Checked for successes and failures alike: a semaphore left locked would hold up the
        // endpoint's next call.
        EXPECT_FALSE(endpoint.requestSemaphore.IsLocked());
        return task.Result();
    }

    TestWebServer server_;
    std::shared_ptr<RequestHeaders> headers_;
    std::unique_ptr<SessionApi> session_;
};

TEST_F(SessionApiTest, PostSendsTheRecordWithTheSessionHeadersAndParsesTheAnswer) {
    // The unknown key and the changed order show that fields are matched by name and that extra
    // ones are skipped.
    server_.Answer("/ping", {200, R"({"value":7,"extra":[1,2],"message":"pong"})"});
    AsyncRequest<PingRequest, PingResult> ping("/ping?v=2", ApiMethodType::POST);
    ping.SetUserSession(session_.get());
    PingRequest request;
    // The quote must come out as \" in the body, which shows that the text is escaped.
    request.name = "a\"b";
    request.n = 3;
    const auto response = Call(ping, std::optional(request));

    ASSERT_TRUE(response && response->payload);
    EXPECT_FALSE(response->error);
    EXPECT_EQ(response->payload->message, "pong");
    EXPECT_EQ(response->payload->value, 7);
    // The answer has no uri key; MakeApiCall fills the field in because the result type has one.
    EXPECT_EQ(response->payload->uri, server_.base() + "/ping?v=2");

    const auto seen = server_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/ping?v=2");
    EXPECT_EQ(seen[0].body, R"({"name":"a\"b","n":3,"flag":false})");
    // The HTTP client may add headers of its own, so only names from the session's set are
    // collected before the order is compared.
    std::vector<std::string> names;
    for (const auto& [name, value] : seen[0].headers) {
        if (headers_->Contains(name)) {
            names.push_back(name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"X-Api-Key", "Content-Type", "A-Last"}));
    EXPECT_TRUE(Log::Contains(LogLevel::Info,
                              R"([Online] Request 1 is POST: {"name":"a\"b","n":3,"flag":false})"));
}

TEST_F(SessionApiTest, EachMethodSendsWhatItShouldAndLogsItsLine) {
    server_.Answer("/m", {200, "{}"});
    struct Case {
        ApiMethodType method;
        std::string wireMethod;
        bool sendsBody;
        std::string log;  // "" for none
    };
    int n = 0;
    // PUT expects no log line at all, and DELETE carries a body just as POST does. The last case
    // passes the raw value 2, which must also come out as a GET without a body.
    for (const Case& c : {Case{ApiMethodType::GET, "GET", false, " is GET"},
                          Case{ApiMethodType::POST, "POST", true, " is POST: "},
                          Case{ApiMethodType::PUT, "PUT", true, ""},
                          Case{ApiMethodType::DELETE, "DELETE", true, " is DELETE"},
                          Case{static_cast<ApiMethodType>(2), "GET", false, " is GET"}}) {
        SCOPED_TRACE(c.wireMethod + std::to_string(static_cast<int>(c.method)));
        // Cleared for each case, so the single request and the log lines checked below belong to
        // this call.
        server_.ClearRequests();
        Log::Clear();
        AsyncRequest<PingRequest, PingResult> endpoint("/m", c.method);
        endpoint.SetUserSession(session_.get());
        PingRequest request;
        // The same request goes into each case; for GET it must appear neither in the target nor
        // in a body.
        request.name = "not in the query";
        ASSERT_TRUE(Call(endpoint, std::optional(request)));
        // The session keeps counting across cases and each case sends once, so n follows the
        // session's request number.
        ++n;
        const auto seen = server_.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.wireMethod);
        EXPECT_EQ(seen[0].target, "/m");
        EXPECT_EQ(seen[0].hasBody, c.sendsBody);
        EXPECT_EQ(seen[0].body,
                  c.sendsBody ? R"({"name":"not in the query","n":0,"flag":false})" : "");
        // "Request 1" would also be a prefix of "Request 10", so this match is exact only while n
        // has one digit; here it stops at 5.
        const std::string prefix = "[Online] Request " + std::to_string(n);
        bool logged = false;
        for (const auto& e : Log::Entries()) {
            logged = logged || e.text.starts_with(prefix);
            if (!c.log.empty() && e.text.starts_with(prefix)) {
                EXPECT_EQ(e.text.substr(prefix.size(), c.log.size()), c.log);
            }
        }
        // For PUT this demands that no line with the request's number exists.
        EXPECT_EQ(logged, !c.log.empty());
    }
    EXPECT_EQ(session_->currentRequest, n);
}

// Call passes no request here, yet the body must still be a JSON object and not an empty text.
TEST_F(SessionApiTest, PostWithoutARequestObjectSendsAnEmptyObject) {
    server_.Answer("/e", {200, "{}"});
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/e", ApiMethodType::POST);
    endpoint.SetUserSession(session_.get());
    const auto response = Call(endpoint);
    ASSERT_TRUE(response && response->payload);
    EXPECT_EQ(response->payload->message, "default");  // missing keys keep their defaults
    EXPECT_EQ(server_.Requests().at(0).body, "{}");
}

TEST_F(SessionApiTest, AnswersOtherThan200AreFailures) {
    struct Case {
        ScriptedAnswer answer;
        EndpointError expected;
        // True when no error record could be read from the answer, so MakeApiCall logs a warning
        // and builds the error from the host's error text and the HTTP status.
        bool builtByClient;
    };
    // The 201 answer carries JSON but has no error text, which gives {"", 201}. Only the 400 body
    // reads as an error record, so its own code 120 replaces the status. The HTML page and the
    // bare array are not records and fall back to the host's text.
    const std::vector<Case> cases = {
        {{201, R"({"message":"made"})"}, {"", 201}, true},
        {{204, ""}, {"", 204}, true},
        {{404, ""}, {"HTTP/1.1 404 Not Found", 404}, true},
        {{400, R"({"err":"bad token","code":120})"}, {"bad token", 120}, false},
        {{403, "<html>no</html>", "text/html"}, {"HTTP/1.1 403 Forbidden", 403}, true},
        {{409, "[1]"}, {"HTTP/1.1 409 Conflict", 409}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.status);
        Log::Clear();
        server_.Answer("/f", c.answer);
        AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/f", ApiMethodType::GET);
        endpoint.SetUserSession(session_.get());
        const auto response = Call(endpoint);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->payload);
        ASSERT_TRUE(response->error);
        EXPECT_EQ(*response->error, c.expected);
        // The log names the HTTP status even where the error's code differs, as with 400 against
        // 120.
        EXPECT_TRUE(Log::Contains(LogLevel::Warning,
                                  "Api call [PingResult]: " + std::to_string(c.answer.status)));
        EXPECT_EQ(Log::Contains(LogLevel::Warning, "Failing without an error?"), c.builtByClient);
    }
}

TEST_F(SessionApiTest, ServerErrorsBackOffFiveTimesOverVirtualTime) {
    std::vector<ScriptedAnswer> answers;
    // Six answers are scripted although five sends are expected, so one retry too many would
    // return "busy 6" and be noticed.
    for (int i = 1; i <= 6; ++i) {
        answers.push_back({503, R"({"err":"busy )" + std::to_string(i) + R"(","code":9})"});
    }
    server_.Script("/busy", answers);
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/busy", ApiMethodType::GET);
    endpoint.SetUserSession(session_.get());
    const double start = host().now();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto response = Call(endpoint);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    ASSERT_TRUE(response && response->error);
    EXPECT_EQ(*response->error, (EndpointError{"busy 5", 9}));  // the fifth answer's
    EXPECT_EQ(server_.RequestCount(), 5u);
    // The waits of 5, 25, 125 and 625 s add up to 780 s; the extra second allows for the requests
    // and frames in between.
    EXPECT_GE(host().now() - start, 780.0);
    EXPECT_LT(host().now() - start, 781.0);
    // Measured on the real clock: waiting out the back-off in real time would take 13 minutes.
    EXPECT_LT(wall, 20.0);
    for (const auto& [attempt, wait] : {std::pair{1, "5000"}, std::pair{2, "25000"},
                                        std::pair{3, "125000"}, std::pair{4, "625000"}}) {
        EXPECT_TRUE(Log::Contains(
            LogLevel::Warning, "Server error, retrying call with exponential backoff. \nAttempt: " +
                                   std::to_string(attempt) + " wait time: " + wait));
    }
    // The fifth failure is past kLastRetriedAttempt, so it goes straight to the error callback
    // without another wait.
    EXPECT_FALSE(Log::Contains(LogLevel::Warning, "Attempt: 5"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Api call [PingResult]: 503"));
}

TEST_F(SessionApiTest, RecoversWhenTheServerComesBack) {
    // The empty bodies show that a retry depends on the status alone, not on an error record.
    server_.Script("/flaky", {{500, ""}, {502, ""}, {200, R"({"value":1})"}});
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/flaky", ApiMethodType::GET);
    endpoint.SetUserSession(session_.get());
    const double start = host().now();
    const auto response = Call(endpoint);
    ASSERT_TRUE(response && response->payload);
    EXPECT_FALSE(response->error);
    EXPECT_EQ(response->payload->value, 1);
    // Two failures cost 5 + 25 = 30 s before the third send succeeds.
    EXPECT_GE(host().now() - start, 30.0);
    EXPECT_EQ(server_.RequestCount(), 3u);
}

// A 200 answer that cannot be parsed still goes to the result callback, only without a value. The
// response therefore exists while both its payload and its error are empty, and the log is the one
// place that tells why.
TEST_F(SessionApiTest, UnreadableSuccessBodyYieldsNeitherPayloadNorError) {
    // In turn: no JSON, JSON of the wrong shape, a field of the wrong type, and no text.
    for (const char* body : {"not json", "[1,2]", R"({"value":"seven"})", ""}) {
        SCOPED_TRACE(body);
        Log::Clear();
        server_.Answer("/bad", {200, body, "text/plain"});
        AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/bad", ApiMethodType::GET);
        endpoint.SetUserSession(session_.get());
        const auto response = Call(endpoint);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->payload);
        EXPECT_FALSE(response->error);
        bool errorLogged = false;
        for (const auto& e : Log::Entries()) {
            errorLogged = errorLogged || e.level == LogLevel::Error;
        }
        EXPECT_TRUE(errorLogged);
        // The gate is free: the same endpoint works again.
        server_.Answer("/bad", {200, R"({"value":2})"});
        const auto again = Call(endpoint);
        ASSERT_TRUE(again && again->payload);
        EXPECT_EQ(again->payload->value, 2);
    }
}

TEST_F(SessionApiTest, BareArraysArriveInTheArrayContainer) {
    // The last argument turns on the wrapping. Without it a bare array is unreadable, as [1,2] is
    // in the test above.
    AsyncRequest<OnlineRequestCommon, ItemList> list("/list", ApiMethodType::GET, true);
    list.SetUserSession(session_.get());
    server_.Answer("/list", {200, "[]"});
    auto empty = Call(list);
    ASSERT_TRUE(empty && empty->payload);
    EXPECT_TRUE(empty->payload->arrayContainer.empty());
    // The extra key in the second item checks that unknown keys are skipped inside array elements
    // too.
    server_.Answer("/list", {200, R"([{"id":4},{"id":5,"x":0}])"});
    auto two = Call(list);
    ASSERT_TRUE(two && two->payload);
    ASSERT_EQ(two->payload->arrayContainer.size(), 2u);
    EXPECT_EQ(two->payload->arrayContainer[1].id, 5);
}

// Without a connection the status is 0. That is below 500, so the call fails on its first attempt,
// with the host's error text and code 0.
TEST_F(SessionApiTest, NoAnswerAtAllIsNotRetried) {
    SessionApi nowhere(TestWebServer::UnusedBase(), headers_);
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/x", ApiMethodType::GET);
    endpoint.SetUserSession(&nowhere);
    const double start = host().now();
    const auto response = Call(endpoint);
    ASSERT_TRUE(response && response->error);
    EXPECT_EQ(response->error->code, 0);
    EXPECT_FALSE(response->error->err.empty());
    // Even the shortest back-off, 5 s, would break this limit.
    EXPECT_LT(host().now() - start, 1.0);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Api call [PingResult]: 0"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Failing without an error?"));
    EXPECT_FALSE(Log::Contains(LogLevel::Warning, "retrying"));
}

TEST_F(SessionApiTest, WithoutASessionTheCallYieldsNone) {
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/x", ApiMethodType::GET);
    auto task = endpoint.MakeApiCall();
    // Checked before the host runs a frame: a missing session must end the call without waiting
    // for anything.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.Result().has_value());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "No internal api set"));
}

TEST_F(SessionApiTest, TheHeaderMapIsSharedNotCopied) {
    server_.Answer("/h", {200, "{}"});
    AsyncRequest<OnlineRequestCommon, PingResult> endpoint("/h", ApiMethodType::GET);
    endpoint.SetUserSession(session_.get());
    // Both changes come after the session was built and bound, so they show up only if it reads
    // this same object when it builds a request.
    headers_->Set("Authorization", "Bearer t1");
    headers_->Set("X-Api-Key", "k2");  // keeps its place
    ASSERT_TRUE(Call(endpoint));
    const auto seen = server_.Requests();
    std::vector<std::string> ours;
    for (const auto& [name, value] : seen.at(0).headers) {
        if (headers_->Contains(name)) {
            ours.push_back(name + "=" + value);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"X-Api-Key=k2", "Content-Type=application/json",
                                              "A-Last=1", "Authorization=Bearer t1"}));
}

TEST_F(SessionApiTest, OneCallPerEndpointAtATimeWhileOthersRunAlongside) {
    // The first call takes the 503 and, after its back-off, value 1; the second call then gets
    // value 2. If the second were sent during the back-off, it would take value 1 and the results
    // below would be swapped.
    server_.Script("/a", {{503, ""}, {200, R"({"value":1})"}, {200, R"({"value":2})"}});
    server_.Answer("/b", {200, R"({"value":3})"});
    AsyncRequest<OnlineRequestCommon, PingResult> a("/a", ApiMethodType::GET);
    AsyncRequest<OnlineRequestCommon, PingResult> b("/b", ApiMethodType::GET);
    a.SetUserSession(session_.get());
    b.SetUserSession(session_.get());
    auto first = a.MakeApiCall();
    auto second = a.MakeApiCall();
    auto other = b.MakeApiCall();
    ASSERT_TRUE(host().RunUntil([&] { return other.IsCompleted(); }, 60));
    EXPECT_FALSE(first.IsCompleted());  // in its 5 s back-off
    // One request is the first call's 503, the other is the call to /b.
    EXPECT_EQ(server_.RequestCount(), 2u);
    ASSERT_TRUE(host().RunUntil([&] { return first.IsCompleted(); }, 60));
    EXPECT_EQ(server_.RequestCount(), 3u);  // the second call has not been sent yet
    ASSERT_TRUE(host().RunUntil([&] { return second.IsCompleted(); }, 60));
    EXPECT_EQ(first.Result()->payload->value, 1);
    EXPECT_EQ(second.Result()->payload->value, 2);
    EXPECT_EQ(other.Result()->payload->value, 3);
}

// A routine waiting on tasks with WaitForTaskCompletion, as the game's components do.
class Waiter : public Component {
  public:
    // Both must be set before Begin, since Run waits on them in this order.
    Task<int> failing, succeeding;
    // Counts the waits that have ended: 1 after failing, 2 after succeeding.
    int resumed = 0;
    bool sawFault = false;
    void Begin() { StartRoutine(Run()); }

  private:
    FrameRoutine Run() {
        co_await WaitForTaskCompletion(failing);
        // The wait itself does not throw, so a fault has to be looked up on the task.
        sawFault = failing.IsFaulted();
        ++resumed;
        co_await WaitForTaskCompletion(succeeding);
        ++resumed;
    }
};

// A routine waiting on a request, as a component's own code may.
class RequestWaiter : public Component {
  public:
    // Must be set before Begin, because the awaiter dereferences it without a check.
    std::shared_ptr<WebRequestOperation> operation;
    int resumed = 0;
    void Begin() { StartRoutine(Run()); }

  private:
    FrameRoutine Run() {
        co_await RequestAwaiter(operation);
        ++resumed;
    }
};

TEST_F(SessionApiTest, ARoutineWhoseOwnerWentAwayIsNotResumedByItsRequest) {
    server_.Answer("/slow", {200, "{}", "application/json", 0.2});
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "owner destroyed" : "owner alive");
        auto& object = loop().CreateObject("waiter");
        auto& waiter = object.AddComponent<RequestWaiter>();
        waiter.operation = loop().web().Send({"GET", server_.base() + "/slow", {}, {}, 15});
        waiter.Begin();
        // Copied out so that the request can be watched to its end without touching the component,
        // which may be gone by then.
        const auto operation = waiter.operation;
        int* resumed = &waiter.resumed;
        // Destroying the owner while its routine is suspended also destroys the awaiter, whose
        // destructor clears the shared alive flag. The host's completion callback then finds it
        // false and resumes nothing.
        if (destroy) {
            object.Destroy();
        }
        ASSERT_TRUE(host().RunUntil([&] { return operation->isDone(); }, 60));
        // Two more frames give a wrongly kept resumption the chance to run.
        host().RunFrames(2);
        // The counter lives inside the component, so it may be read only while the owner exists.
        // The destroyed case has no value to compare; it passes by getting through the completion
        // unharmed.
        if (!destroy) {
            EXPECT_EQ(*resumed, 1);
        }
    }
}

TEST_F(SessionApiTest, WaitForTaskCompletionReleasesOnAnyEndWithoutRethrowing) {
    TaskCompletionSource<int> fail, succeed;
    auto& waiter = loop().CreateObject("waiter").AddComponent<Waiter>();
    waiter.failing = fail.GetTask();
    waiter.succeeding = succeed.GetTask();
    waiter.Begin();
    // With both tasks pending, the routine must stay at its first wait however many frames pass.
    host().RunFrames(3);
    EXPECT_EQ(waiter.resumed, 0);
    // A fault ends the wait just as a result does, so the routine moves on to the second task.
    fail.SetException(std::make_exception_ptr(std::runtime_error("boom")));
    host().RunFrames(2);
    EXPECT_EQ(waiter.resumed, 1);
    EXPECT_TRUE(waiter.sawFault);
    succeed.SetResult(4);
    host().RunFrames(2);
    EXPECT_EQ(waiter.resumed, 2);
    // The routine only asks whether the task faulted, so the exception's text must not reach the
    // error log.
    EXPECT_FALSE(Log::Contains(LogLevel::Error, "boom"));
}

TEST_F(SessionApiTest, ApiKeysComeFromTheSettingsAndTheHost) {
    std::string error;
    auto settings = BuildSettings::Load(
        (::pw::testing::SourceDir() / "config" / "settings.example.json").string(), &error);
    // Fatal because settings is dereferenced next; the loader's message is printed on failure.
    ASSERT_TRUE(settings) << error;
    settings->apiKey = "0f8fad5b-d9cb-469f-a165-70867728950e";
    settings->appToken = std::string(64, 'a');
    // Installed before ApiKeys::Default() is called here, since the keys are expected to match
    // these values.
    BuildSettings::SetCurrent(*settings);
    const ApiKeys& keys = ApiKeys::Default();
    EXPECT_EQ(keys.prodKey, settings->apiKey);
    EXPECT_EQ(keys.appToken, settings->appToken);
    EXPECT_EQ(keys.packageName, host().PackageName());
    EXPECT_EQ(keys.version, host().AppVersion());
    EXPECT_EQ(&keys, &ApiKeys::Default());  // one shared instance
}

// The delays are powers of five, not fifth powers: attempt 4 gives 5^4 = 625 s.
TEST(BackoffTest, FivePowersOfTheAttemptInMilliseconds) {
    EXPECT_EQ(BackoffMilliseconds(1), 5000);
    EXPECT_EQ(BackoffMilliseconds(4), 625000);
    std::int64_t total = 0;
    for (int attempt = 1; attempt <= kLastRetriedAttempt; ++attempt) {
        total += BackoffMilliseconds(attempt);
    }
    // 5000 + 25000 + 125000 + 625000, the same 780 s that the back-off test above expects on the
    // host's clock.
    EXPECT_EQ(total, 780000);
}

// Failure lines such as "Api call [PingResult]: 503" depend on the bare name, even for a type
// inside an unnamed namespace.
TEST(TypeNameTest, UnqualifiedNames) {
    EXPECT_EQ(TypeName<PingResult>(), "PingResult");
    EXPECT_EQ(TypeName<EndpointError>(), "EndpointError");
}

}  // namespace
}  // namespace pw::Online
