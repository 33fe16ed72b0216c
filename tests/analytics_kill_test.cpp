// A game killed while the event service is down keeps the events it had queued up to its last
// few seconds: the client writes its backup after each failed send, not only when paused. The
// writer is a separate program killed with SIGKILL; a cold start on its cache folder reads the
// backup back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/kestrum_api.h"
#include "child_process.h"
#include "persistence/local_file_path_assistant.h"
#include "testing/host_fixture.h"
#include "testing/test_web_server.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

std::string Writer() {
    const char* path = std::getenv("PW_ANALYTICS_WRITER");
    return path != nullptr ? path : "";
}

TEST(AnalyticsKillTest, AKilledGameKeepsItsQueuedEventsButTheLastFewSeconds) {
    ASSERT_FALSE(Writer().empty()) << "PW_ANALYTICS_WRITER is not set";
    testing::TestWebServer service;
    const std::string path = "/live/applications/app-1/events";
    service.Answer(path, {503, ""});
    // Two events a second and a flush every five: at most two flushes' worth may be lost.
    constexpr int kMaxLost = 20;

    for (const int killAfter : {23, 41, 64}) {
        SCOPED_TRACE("killed after event " + std::to_string(killAfter));
        testing::TempDir dir;
        const fs::path cache = dir.path() / "cache";
        const fs::path data = dir.path() / "data";
        fs::create_directories(cache);
        fs::create_directories(data);
        testing::ChildProcess child({Writer(), cache.string(), data.string(), service.base()});
        testing::NumberLines reported;
        while (reported.last().value_or(-1) < killAfter) {
            pollfd p{child.stdoutFd(), POLLIN, 0};
            ASSERT_GT(::poll(&p, 1, 30'000), 0) << "the writer stalled";
            ASSERT_TRUE(reported.Read(child.stdoutFd())) << "the writer ended on its own";
        }
        child.Kill(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(child.Wait()));
        while (reported.Read(child.stdoutFd())) {
        }
        const int last = static_cast<int>(*reported.last());

        // The cold start.
        HeadlessOptions options;
        options.cachePath = cache.string();
        options.dataPath = data.string();
        options.resourceRoot = data.string();
        HeadlessHost host(options);
        Kestrum::Api api({service.base(), "app-1", "key"});
        api.OnApplicationPause(false);
        const auto& restored = api.queuedEvents();
        ASSERT_FALSE(restored.empty()) << "every event was lost";
        for (std::size_t i = 0; i < restored.size(); ++i) {
            EXPECT_EQ(nlohmann::json::parse(restored[i])["event_name"], "e" + std::to_string(i));
        }
        EXPECT_GE(static_cast<int>(restored.size()), last + 1 - kMaxLost);
        EXPECT_LE(static_cast<int>(restored.size()), last + 1);
        LocalFilePathAssistant::WaitForWrites();
    }
}

}  // namespace
}  // namespace pw
