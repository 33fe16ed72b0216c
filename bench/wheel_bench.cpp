// CPU time of one frame of the main menu's wheel screen: idle (the wheel waits for the player)
// and while the wheel turns. Peers in the same run: an empty frame loop (the floor of a frame)
// and the services the wheel needs without the screen (what the wheel itself adds shows as the
// difference). Goals: idle under 20 us, spinning under 100 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cards/reward_generator.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "host/headless/headless_host.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "persistence/save_manager.h"
#include "ui/sound_manager.h"
#include "wheel/wheel_screen.h"

namespace pw {
namespace {

HeadlessOptions BenchOptions() {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-data";
    o.cachePath = "/tmp/pw-bench-cache";
    return o;
}

Config WheelConfig() {
    Config config;
    config.general.maxAvailableCards = 1'000'000;
    config.general.cardRefreshTimerInSeconds = 3600;
    for (int tier = 0; tier < 4; ++tier) {
        for (int i = 0; i < RewardGenerator::prizesPerTier; ++i) {
            RewardData row;
            row.item.nameId = "t" + std::to_string(tier) + "r" + std::to_string(i);
            row.item.rewards = {{Currency::Coin, 100.0 * (tier + 1) + 10.0 * i}};
            if (i % 4 == 3) {
                row.item.rewards.emplace_back(Currency::Voucher, 1.0);
            }
            row.tierId = tier;
            row.chance = 100.0f / 16;
            row.chanceB = row.chance;
            row.publicChance = row.chance;
            config.basicCardRewards.push_back(row);
        }
    }
    return config;
}

// The loaded services the wheel draws and counts through; with `screen`, the wheel screen too.
struct Scene {
    std::unique_ptr<HeadlessHost> host = std::make_unique<HeadlessHost>(BenchOptions());
    WheelScreen screen;

    explicit Scene(bool withScreen) {
        GlobalCallbacks::UnregisterAll();
        SaveManager::isOnline = true;
        SaveManager::uploader = nullptr;
        FrameLoop& loop = host->loop();
        loop.CreateObject("CsvLoadingManager")
            .AddComponent<CsvLoadingManager>()
            .UseConfiguration(WheelConfig(), {});
        loop.CreateObject("SaveManager").AddComponent<SaveManager>();
        loop.CreateObject("InventoryManager").AddComponent<InventoryManager>();
        loop.CreateObject("BasicCardSaveManager").AddComponent<BasicCardSaveManager>();
        loop.CreateObject("LuckySpinSaveManager").AddComponent<LuckySpinSaveManager>();
        loop.CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        const std::string overrides = "/tmp/pw-bench-no-sound-overrides";
        std::filesystem::create_directories(overrides);
        loop.CreateObject("SoundManager")
            .AddComponent<SoundManager>(SoundsData::Default(), "file://" + overrides + "/");
        SaveManager::instance()->LoadSaveFromServer(SaveObject::CreateNew());
        host->RunFor(2);
        if (withScreen) {
            HostObject& canvas = loop.CreateObject("Canvas");
            screen = BuildWheelScreen(loop, canvas);
            host->RunFor(2);
        }
    }
    ~Scene() {
        host.reset();
        GlobalCallbacks::UnregisterAll();
        SpinningWheel::isWheelSpinning = false;
        SpinningWheel::SetIsAutoSpin(false);
    }
    void Frame() { host->RunFrames(1); }
};

void BM_EmptyFrameLoop(benchmark::State& state) {
    HeadlessHost host(BenchOptions());
    host.RunFrames(2);
    for (auto _ : state) {
        host.RunFrames(1);
    }
}
BENCHMARK(BM_EmptyFrameLoop);

void BM_WheelServicesWithoutScreen(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.Frame();
    }
}
BENCHMARK(BM_WheelServicesWithoutScreen);

void BM_WheelScreenIdle(benchmark::State& state) {
    Scene scene(true);
    if (scene.screen.wheel == nullptr || !scene.screen.wheel->hasDrawnReward()) {
        state.SkipWithError("the wheel did not draw its first reward");
        return;
    }
    for (auto _ : state) {
        scene.Frame();
    }
    state.counters["routines"] = static_cast<double>(scene.host->loop().runningRoutines());
}
BENCHMARK(BM_WheelScreenIdle);

// Frames of the rotation only: a new spin starts as soon as the last one has turned.
void BM_WheelScreenSpinning(benchmark::State& state) {
    Scene scene(true);
    LuckySpinningWheel* wheel = scene.screen.wheel;
    if (wheel == nullptr || !wheel->hasDrawnReward()) {
        state.SkipWithError("the wheel did not draw its first reward");
        return;
    }
    std::int64_t spins = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!wheel->spinInProgress()) {
            wheel->Spin();
            ++spins;
        }
        scene.Frame();
        if (++frames % 4096 == 0) {
            scene.host->ClearPlayedSounds();  // the headless host's record, not the game's work
        }
        if (!SpinningWheel::isWheelSpinning && wheel->spinInProgress()) {
            // Past the rotation: settle and relabelling are not what this measures.
            state.PauseTiming();
            while (wheel->spinInProgress()) {
                scene.Frame();
            }
            state.ResumeTiming();
        }
    }
    state.counters["spins"] = static_cast<double>(spins);
}
BENCHMARK(BM_WheelScreenSpinning);

}  // namespace
}  // namespace pw

BENCHMARK_MAIN();
