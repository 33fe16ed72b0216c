// The web clients against their peers, in the same run and against the same loopback server.
// One logical call of the request layer (build the JSON body, send through the host's libcurl
// multi stepped by the headless frame loop, parse the answer into a record) against a plain
// libcurl easy request of the same body. Queueing one analytics event (fill the ids, serialise
// the record, build the event line, append; the batch-growth backup included) against
// nlohmann/json building and dumping the same object.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "analytics/kestrum_api.h"
#include "analytics/kestrum_test_support.h"
#include "host/headless/headless_host.h"
#include "online/async_request.h"
#include "online/online_request_common.h"
#include "persistence/local_file_path_assistant.h"
#include "persistence/online_result_common.h"
#include "testing/test_web_server.h"

namespace pw {
namespace {

struct PingRequest : Online::OnlineRequestCommon {
    std::string name = "wheel";
    std::int32_t spins = 40;
    bool auto_spin = true;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("spins", self.spins);
        v("auto_spin", self.auto_spin);
    }
};

struct PingResult : Online::OnlineResultCommon {
    std::string message;
    std::int64_t time = 0;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("message", self.message);
        v("time", self.time);
    }
};

constexpr const char* kAnswer = R"({"message":"pong","time":1767225600})";

testing::TestWebServer& Server() {
    static testing::TestWebServer server({false, true, nullptr});
    static const bool scripted = [] {
        server.Answer("/ping", {200, kAnswer});
        return true;
    }();
    (void)scripted;
    return server;
}

HeadlessOptions BenchOptions() {
    HeadlessOptions o;
    o.dataPath = "/tmp/prizewheel-bench-online/data";
    o.cachePath = "/tmp/prizewheel-bench-online/cache";
    return o;
}

void BM_LogicalCall(benchmark::State& state) {
    auto& server = Server();
    HeadlessHost host(BenchOptions());
    auto headers = std::make_shared<Online::RequestHeaders>(Online::RequestHeaders{
        {"Content-Type", "application/json"}, {"X-Api-Key", "key"}, {"X-App-Token", "token"}});
    Online::SessionApi session(server.base(), headers);
    Online::AsyncRequest<PingRequest, PingResult> ping("/ping", Online::ApiMethodType::POST);
    ping.SetUserSession(&session);
    for (auto _ : state) {
        auto task = ping.MakeApiCall(PingRequest{});
        host.RunUntil([&] { return task.IsCompleted(); }, 60);
        if (!task.Result() || !task.Result()->payload) {
            state.SkipWithError("call failed");
            break;
        }
        benchmark::DoNotOptimize(task.Result()->payload->time);
    }
}
BENCHMARK(BM_LogicalCall)->UseRealTime();

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

void BM_PlainCurlEasy(benchmark::State& state) {
    auto& server = Server();
    const std::string url = server.base() + "/ping";
    const std::string body = R"({"name":"wheel","spins":40,"auto_spin":true})";
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const char* h :
         {"Content-Type: application/json", "X-Api-Key: key", "X-App-Token: token", "Expect:"}) {
        headers = curl_slist_append(headers, h);
    }
    std::string text;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
    for (auto _ : state) {
        text.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_PlainCurlEasy)->UseRealTime();

Kestrum::testing::SpinEvent Event(int n) {
    Kestrum::testing::SpinEvent e;
    e.coins = n;
    e.where = "wheel";
    return e;
}

// The main thread's own CPU time: what the frame loop pays, unaffected by other processes on a
// busy machine (the file write itself runs on a worker).
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Timed per batch of 400 events on a fresh queue, so the backup a batch of growth writes is
// counted and the queue does not grow without end; "per_event" is the time of one.
void BM_QueueEvent(benchmark::State& state) {
    HeadlessHost host(BenchOptions());
    constexpr int kBatch = static_cast<int>(Kestrum::Api::maxEvents);
    for (auto _ : state) {
        // No backup of the last batch to read back: each batch starts on an empty queue.
        LocalFilePathAssistant::DeleteFile(Kestrum::Api::backupFileName, FilePath::CacheFolder);
        auto api = std::make_unique<Kestrum::Api>(
            Kestrum::ApiSettings{"http://127.0.0.1:9", "app-1", "key"});
        api->OnApplicationPause(false);
        api->SetUserId("0f8fad5b-d9cb-469f-a165-70867728950e");
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            api->AddEvent("wheel.spin", EventType::game_specific, Event(i));
        }
        const double end = ThreadCpuSeconds();
        benchmark::DoNotOptimize(api->queuedEvents().data());
        state.SetIterationTime(end - start);
        LocalFilePathAssistant::WaitForWrites();
    }
    // Seconds per queued event.
    state.counters["per_event"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueEvent)->UseManualTime();

void BM_NlohmannDumpEvent(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        nlohmann::ordered_json line;
        line["event_version"] = "1.0.0";
        line["event_id"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
        line["event_type"] = "game_specific";
        line["event_name"] = "wheel.spin";
        line["event_timestamp"] = 1767225600;
        line["app_version"] = "0.1.0";
        auto& data = line["event_data"];
        data["user_id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
        data["session_id"] = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
        data["coins"] = n++;
        data["where"] = "wheel";
        std::string text = line.dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_NlohmannDumpEvent);

}  // namespace
}  // namespace pw

BENCHMARK_MAIN();
