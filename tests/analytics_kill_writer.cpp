// Reports one analytics event every half second of virtual time to an event service that
// keeps failing, printing each event's number once it is queued, until it is killed. It never
// pauses, so only what the client writes on its own survives the kill.
//   analytics_kill_writer CACHE_FOLDER DATA_FOLDER SERVICE_BASE
#include <unistd.h>

#include <cstdio>
#include <string>

#include "analytics/kestrum_api.h"
#include "analytics/kestrum_test_support.h"
#include "host/headless/headless_host.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CACHE_FOLDER DATA_FOLDER SERVICE_BASE\n", argv[0]);
        return 2;
    }
    pw::HeadlessOptions options;
    options.cachePath = argv[1];
    options.dataPath = argv[2];
    options.resourceRoot = argv[2];
    pw::HeadlessHost host(options);
    pw::Kestrum::Api api({argv[3], "app-1", "key"});
    host.loop().CreateObject("driver").AddComponent<pw::Kestrum::testing::ApiDriver>().api = &api;
    api.OnApplicationPause(false);
    // Bounded: the test kills it long before.
    for (int n = 0; n < 2000; ++n) {
        pw::Kestrum::testing::SpinEvent event;
        event.coins = n;
        api.AddEvent("e" + std::to_string(n), pw::EventType::game_specific, event);
        const std::string line = std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
        host.RunFor(0.5);
    }
    return 0;
}
