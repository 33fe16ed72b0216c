/*
 * Runs the event client against a scripted web server and a simulated host, and checks what it
 * queues, sends and stores. The fixture starts a resumed client with a server that accepts events,
 * and ApiDriver passes on frames and pauses, so the tests move the client along by running the
 * host. They then compare the recorded requests, queuedEvents() and the backup file. Events are
 * named after their number, e0, e1 and so on, which makes order and duplicates visible. File
 * checks first wait for pending writes.
 */
#include "analytics/kestrum_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "analytics/kestrum_test_support.h"
#include "core/timer_utility.h"
#include "host/log.h"
#include "persistence/local_file_path_assistant.h"
#include "testing/host_fixture.h"
#include "testing/test_web_server.h"

namespace pw::Kestrum {
namespace {

using ::pw::testing::RecordedRequest;
using ::pw::testing::ScriptedAnswer;
using ::pw::testing::TestWebServer;
using testing::ApiDriver;
using testing::SpinEvent;

// The path EventsUrl builds when the host setting ends in "/analytics" and the app id is "app-1",
// as Start sets them.
constexpr const char* kPath = "/analytics/live/applications/app-1/events";

class KestrumApiTest : public ::pw::testing::HostFixture {
  protected:
    // The base fixture comes first because Start needs its frame loop, and the answer is scripted
    // before a client exists that could send.
    void SetUp() override {
        HostFixture::SetUp();
        server_.Answer(kPath, {200, R"({"Total":1,"FailedTotalCount":0,"Events":[]})"});
        Start();
    }
    // The client goes while the host it reaches through FrameLoop::Current() still exists.
    void TearDown() override {
        api_.reset();
        HostFixture::TearDown();
    }

    // A fresh client on the current host, resumed once as at app start.
    void Start(bool resume = true) {
        // The key has characters that URL encoding would change, so the header test also shows
        // that it is sent exactly as configured.
        Use(std::make_unique<Api>(ApiSettings{server_.base() + "/analytics", "app-1", "k+ey=="}));
        if (resume) {
            api_->OnApplicationPause(false);
        }
    }
    // The driver is created once per host and then pointed at each new client, so a client gets
    // one Update per frame however often a test swaps it.
    void Use(std::unique_ptr<Api> api) {
        api_ = std::move(api);
        if (driver_ == nullptr) {
            driver_ = &loop().CreateObject("driver").AddComponent<ApiDriver>();
        }
        driver_->api = api_.get();
    }
    // The app is killed or closed and started again on the same folders.
    void ColdStart() {
        api_.reset();
        driver_ = nullptr;
        // The new run must find a finished backup file, so pending writes are waited for before
        // the restart. driver_ was cleared above so that Use creates one on the restarted host.
        LocalFilePathAssistant::WaitForWrites();
        Restart();
        Start();
    }

    // The number goes into both the name and the coins: Add(5) queues "e5" with coins 5.
    void Add(int n) {
        SpinEvent e;
        e.coins = n;
        e.where = "wheel";
        api_->AddEvent("e" + std::to_string(n), EventType::game_specific, e);
    }

    std::filesystem::path BackupFile() const {
        return std::filesystem::path(host_->options().cachePath) / "fsoc.dat";
    }
    // Parsing the file undoes one level of JSON quoting. What comes back are the event lines
    // themselves, directly comparable with queuedEvents().
    std::vector<std::string> BackupLines() {
        LocalFilePathAssistant::WaitForWrites();
        const auto json = nlohmann::json::parse(::pw::testing::ReadBytes(BackupFile()));
        return json.at("e").get<std::vector<std::string>>();
    }

    // The event names of a sent body, in order.
    static std::vector<std::string> Names(const RecordedRequest& r) {
        std::vector<std::string> names;
        const auto body = nlohmann::json::parse(r.body);
        for (const auto& e : body.at("events")) {
            names.push_back(e.at("event_name").get<std::string>());
        }
        return names;
    }
    // The end is exclusive: Range(400, 401) is just "e400".
    static std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i < to; ++i) {
            names.push_back("e" + std::to_string(i));
        }
        return names;
    }

    TestWebServer server_;
    std::unique_ptr<Api> api_;
    ApiDriver* driver_ = nullptr;
};

TEST_F(KestrumApiTest, AnEventLineHasItsKeysInOrderWithTheDataLast) {
    api_->SetUserId("user-7");
    Add(5);
    ASSERT_EQ(api_->queuedEvents().size(), 1u);
    // ordered_json keeps the keys as they stand in the text; the plain json type would sort them
    // and hide a wrong order.
    const auto line = nlohmann::ordered_json::parse(api_->queuedEvents()[0]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"event_version", "event_id", "event_type", "event_name",
                                        "event_timestamp", "app_version", "event_data"}));
    EXPECT_EQ(line["event_version"], "1.0.0");
    // The pattern is that of a random, version 4 UUID in lower case: the third group starts with 4
    // and the fourth with 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(line["event_id"].get<std::string>(),
                         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                    "[0-9a-f]{12}")));
    EXPECT_EQ(line["event_type"], "game_specific");
    EXPECT_EQ(line["event_name"], "e5");
    // No frame runs between Add and this check, so both read the same host time.
    EXPECT_EQ(line["event_timestamp"], TimerUtility::ConvertToTimestamp(host().DeviceUtcNow()));
    EXPECT_EQ(line["app_version"], host().AppVersion());
    const auto& data = line["event_data"];
    std::vector<std::string> dataKeys;
    for (const auto& [key, value] : data.items()) {
        dataKeys.push_back(key);
    }
    // The two ids lead because SpinEvent::Fields calls the base's Fields before listing its own.
    EXPECT_EQ(dataKeys, (std::vector<std::string>{"user_id", "session_id", "coins", "where"}));
    EXPECT_EQ(data["user_id"], "user-7");
    EXPECT_EQ(data["session_id"], *api_->currentSessionId());
    EXPECT_EQ(data["coins"], 5);

    Add(6);
    EXPECT_NE(nlohmann::json::parse(api_->queuedEvents()[1])["event_id"].get<std::string>(),
              line["event_id"].get<std::string>());
}

// A record may give its own JSON form instead of its fields.
struct Custom : EventObject {
    // ToJson is what Append looks for at compile time; when a record has it, Fields is not used to
    // write the event data. The output below therefore has no session_id, although Append sets
    // one.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        EventObject::Fields(self, v);
    }
    std::string ToJson() const { return R"({"user_id":")" + user_id + R"(","custom":true})"; }
};

// The id "u" in the result also shows that Append fills in user_id before it asks the record for
// its JSON.
TEST_F(KestrumApiTest, ARecordWithItsOwnJsonFormKeepsIt) {
    api_->SetUserId("u");
    api_->AddEvent("c", EventType::test_event, Custom{});
    const auto line = nlohmann::json::parse(api_->queuedEvents().at(0));
    EXPECT_EQ(line["event_data"], nlohmann::json::parse(R"({"user_id":"u","custom":true})"));
    EXPECT_EQ(line["event_type"], "test_event");
}

TEST_F(KestrumApiTest, EventsBeforeTheFirstResumeAreDropped) {
    // Replaces the fixture's client, which was already resumed, with one that has not been.
    Start(false);
    Add(1);
    EXPECT_TRUE(api_->queuedEvents().empty());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Event triggered too soon"));
    api_->OnApplicationPause(false);
    EXPECT_TRUE(api_->IsInitialized());
    Add(2);
    // Before a user id is known the events carry an empty one.
    EXPECT_EQ(nlohmann::json::parse(api_->queuedEvents().at(0))["event_data"]["user_id"], "");
}

TEST_F(KestrumApiTest, ASendCarriesTheQueuedLinesAsTheyAreWithTheServiceHeaders) {
    Add(1);
    Add(2);
    // A copy, because the flush moves the lines out of the queue before the request goes out.
    const auto lines = api_->queuedEvents();
    ASSERT_TRUE(host().RunUntil([&] { return server_.RequestCount() == 1; }, 10));
    const auto sent = server_.Requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, kPath);
    EXPECT_EQ(sent.body, "{\"events\":[" + lines[0] + "," + lines[1] + "]}");
    std::vector<std::string> headers;
    for (const auto& [name, value] : sent.headers) {
        if (name == "Content-Type" || name == "Accept" || name == "Version" ||
            name == "Authorization") {
            headers.push_back(name + ": " + value);
        }
    }
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "Content-Type: application/json", "Accept: application/json",
                           "Version: " + host().AppVersion(), "Authorization: k+ey=="}));
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "[Online] Setting app id: " + host().PackageName()));
    for (const auto& entry : Log::Entries()) {
        EXPECT_EQ(entry.text.find("k+ey=="), std::string::npos) << entry.text;
    }
    // The queue is already empty while a request is out. The extra second lets the answer arrive,
    // so an empty queue now means the batch was not put back.
    host().RunFor(1);
    EXPECT_TRUE(api_->queuedEvents().empty());
}

// One more than maxEvents: the first request must be full with e0 to e399 and the second carry
// e400 alone. Both belong to the same flush, so the upload delay does not come between them.
TEST_F(KestrumApiTest, FourHundredAndOneEventsGoAsTwoBatchesInOrder) {
    for (int i = 0; i < 401; ++i) {
        Add(i);
    }
    ASSERT_TRUE(host().RunUntil([&] { return server_.RequestCount() == 2; }, 10));
    const auto sent = server_.Requests();
    EXPECT_EQ(Names(sent[0]), Range(0, 400));
    EXPECT_EQ(Names(sent[1]), Range(400, 401));
}

TEST_F(KestrumApiTest, SendsAreFiveSecondsApart) {
    Add(0);
    ASSERT_TRUE(host().RunUntil([&] { return server_.RequestCount() == 1; }, 10));
    Add(1);
    host().RunFor(4.8);
    EXPECT_EQ(server_.RequestCount(), 1u);
    host().RunFor(0.4);
    EXPECT_EQ(server_.RequestCount(), 2u);
    EXPECT_EQ(Names(server_.Requests()[1]), Range(1, 2));
}

TEST_F(KestrumApiTest, AfterAnOutageEverythingIsSentWithFailedBatchesBehindNewerEvents) {
    server_.Answer(kPath, {503, ""});
    for (int i = 0; i < 3; ++i) {
        Add(i);
    }
    host().RunFrames(1);  // the flush starts: its batch is on the wire
    ASSERT_EQ(api_->queuedEvents().size(), 0u);
    Add(3);  // queued while the send is under way
    // Four lines mean that the 503 was handled: e3 was queued meanwhile and e0 to e2 came back
    // behind it.
    ASSERT_TRUE(host().RunUntil([&] { return api_->queuedEvents().size() == 4; }, 1));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Api call [Kestrum.PostEventsResult]: 503"));
    host().RunFor(30);  // still down: every flush puts the lines back
    // Flushes about five seconds apart give at least six requests in this time. With nothing newer
    // arriving, each failure puts the four lines back in the same order, so e4 joins at the end.
    EXPECT_GE(server_.RequestCount(), 6u);
    Add(4);

    server_.Answer(kPath, {200, "{}"});
    // Forgets the failed attempts so that request 0 below is the first one answered with 200.
    server_.ClearRequests();
    ASSERT_TRUE(host().RunUntil([&] { return server_.RequestCount() == 1; }, 10));
    host().RunFor(1);
    EXPECT_TRUE(api_->queuedEvents().empty());
    const auto names = Names(server_.Requests().at(0));
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.back(), "e4");
    // e3 came in while e0..e2 were on their way, so it is ahead of them.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"e3", "e0", "e1", "e2"}));
}

// Acceptance depends on the status alone: a 200 counts even if its text is not JSON, while a 201
// is refused just like a 401.
TEST_F(KestrumApiTest, UnreadableOrRefusedAnswersAreTellApart) {
    struct Case {
        ScriptedAnswer answer;
        bool accepted;
    };
    for (const Case& c : {Case{{200, "not json", "text/plain"}, true}, Case{{201, "{}"}, false},
                          Case{{401, R"({"err":"key"})"}, false}}) {
        SCOPED_TRACE(c.answer.status);
        server_.Answer(kPath, c.answer);
        Add(1);
        // Six seconds is longer than the upload delay, so at least one flush falls within it even
        // if the previous round has just sent.
        host().RunFor(6);
        EXPECT_EQ(api_->queuedEvents().empty(), c.accepted);
        server_.Answer(kPath, {200, "{}"});
        Add(2);
        host().RunFor(6);  // flushing goes on either way
        // In the refused cases e1 was still queued, so an empty queue means it went out together
        // with e2.
        EXPECT_TRUE(api_->queuedEvents().empty());
    }
}

// A request that gets no response reports status 0, which ReadSendResult treats like any other
// failure. One second is shorter than the upload delay, so a single attempt is seen.
TEST_F(KestrumApiTest, NoAnswerAtAllPutsTheBatchBack) {
    Use(std::make_unique<Api>(ApiSettings{TestWebServer::UnusedBase(), "app-1", "k"}));
    api_->OnApplicationPause(false);
    Add(1);
    host().RunFor(1);
    EXPECT_EQ(api_->queuedEvents().size(), 1u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Api call [Kestrum.PostEventsResult]: 0"));
}

TEST_F(KestrumApiTest, PausingBacksUpTheQueueAndAColdStartReadsItBack) {
    server_.Answer(kPath, {503, ""});
    // Lets a first flush pass with nothing to send. That moves nextUpload five seconds on, so the
    // events added next stay queued until the pause.
    host().RunFor(1);
    for (int i = 0; i < 3; ++i) {
        Add(i);
    }
    const auto lines = api_->queuedEvents();
    host().Pause();
    EXPECT_TRUE(api_->queuedEvents().empty());
    EXPECT_EQ(BackupLines(), lines);

    ColdStart();
    EXPECT_EQ(api_->queuedEvents(), lines);
    // The restore deletes the file once its lines are queued; left in place, it would bring them
    // back again at the next start.
    EXPECT_FALSE(std::filesystem::exists(BackupFile()));
}

// A restore would overwrite e1, so the resume refuses and e0 stays parked. The failed send of e1
// then writes the backup again, with the parked line included.
TEST_F(KestrumApiTest, AResumeWithEventsAlreadyQueuedLeavesTheBackupAlone) {
    server_.Answer(kPath, {503, ""});
    Add(0);
    host().Pause();
    ASSERT_EQ(BackupLines().size(), 1u);
    Add(1);  // queued while in the background
    host().Resume();
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "No way!"));
    host().RunFrames(1);  // the first frame back sent e1, and it failed
    EXPECT_EQ(api_->queuedEvents().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(BackupFile()));
}

// The grace time is 15 minutes, and each pause sets pauseTime anew, so the two absences are not
// added up. The 36 characters are 32 hex digits and 4 hyphens.
TEST_F(KestrumApiTest, ASessionOutlivesFourteenMinutesAwayButNotSixteen) {
    const auto first = api_->currentSessionId();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 36u);
    host().Pause();
    host().RunFor(14 * 60);
    host().Resume();
    EXPECT_EQ(api_->currentSessionId(), first);
    host().Pause();
    host().RunFor(16 * 60);
    host().Resume();
    ASSERT_TRUE(api_->currentSessionId().has_value());
    EXPECT_NE(api_->currentSessionId(), first);
    // Each run starts its own session.
    const auto before = api_->currentSessionId();
    ColdStart();
    EXPECT_NE(api_->currentSessionId(), before);
}

// A game killed without a pause used to lose every queued event.
TEST_F(KestrumApiTest, AFailedSendOrABatchOfNewEventsWritesTheBackupToo) {
    server_.Answer(kPath, {503, ""});
    Add(0);
    Add(1);
    ASSERT_TRUE(host().RunUntil([&] { return server_.RequestCount() == 1; }, 10));
    // Gives the client time to handle the answer, put both lines back and write the backup.
    host().RunFrames(2);
    EXPECT_EQ(BackupLines(), api_->queuedEvents());
    ASSERT_EQ(BackupLines().size(), 2u);

    // Sent at last: the file must not bring them back after a crash.
    server_.Answer(kPath, {200, "{}"});
    ASSERT_TRUE(host().RunUntil([&] { return api_->queuedEvents().empty(); }, 10));
    // The queue looks empty as soon as the flush takes the lines. These frames let the answer in,
    // after which the flush finds nothing left to store and deletes the file.
    host().RunFrames(2);
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_FALSE(std::filesystem::exists(BackupFile()));

    // With the service slow to answer, a whole batch of new events is written at once.
    server_.Answer(kPath, {200, "{}", "application/json", 0});
    host().RunFor(6);
    // No frame runs while these are added, so they stay queued. They bring sinceBackup_ to 399,
    // one short of a write; the next Add makes it 400.
    for (int i = 0; i < 399; ++i) {
        Add(i);
    }
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_FALSE(std::filesystem::exists(BackupFile()));
    Add(399);
    EXPECT_EQ(BackupLines().size(), 400u);

    ColdStart();  // killed: no pause came
    EXPECT_EQ(api_->queuedEvents().size(), 400u);
}

// The backup must hold e1 but not e0, whose request is still open. Were e0 stored as well, the
// resume would queue it again and the server would get it twice.
TEST_F(KestrumApiTest, APauseDuringASendKeepsBothTheParkedAndTheSentEventsRight) {
    Add(0);
    host().RunFrames(1);  // e0 on its way
    Add(1);
    host().Pause();  // e1 goes to the file
    ASSERT_EQ(BackupLines().size(), 1u);
    host().Resume();  // the queue is empty: e1 comes back
    EXPECT_EQ(api_->queuedEvents().size(), 1u);
    host().RunFor(6);
    EXPECT_TRUE(api_->queuedEvents().empty());
    const auto sent = server_.Requests();
    // Exactly two requests, with e0 in the first and e1 in the second: nothing was lost and
    // nothing was repeated.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Names(sent[0]), Range(0, 1));
    EXPECT_EQ(Names(sent[1]), Range(1, 2));
}

}  // namespace
}  // namespace pw::Kestrum
