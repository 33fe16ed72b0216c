// Weighted reward draws as the game makes them: one tier's 16-row slice (the wheel) and the whole
// scratch card table of 12 tiers (a scratch card), with the vault balance read on every draw.
// Peers, on the same weights and the same kind of random source: a prefix-sum table searched
// by binary search (the same answers as the linear walk) and std::discrete_distribution (the
// same distribution on a slice; on the whole table it normalises by the total, which the game's
// draw does not). Both peers build their tables once, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cards/reward_generator.h"
#include "economy/csv_loading_manager.h"
#include "host/headless/headless_host.h"
#include "persistence/save_manager.h"
#include "persistence/wallet_service.h"

namespace pw {
namespace {

constexpr int kTiers = 12;

// Cheap rows are likely, dear ones rare; the poor column leans harder on the cheap ones.
constexpr std::array<float, 16> kChance = {20, 16, 13, 11,   9, 7,    6,    5,
                                           4,  3,  2,  1.5f, 1, 0.7f, 0.5f, 0.3f};
constexpr std::array<float, 16> kChancePoor = {30, 20, 15,   10,   8, 6, 4, 3,
                                               2,  1,  0.5f, 0.5f, 0, 0, 0, 0};
constexpr std::array<double, 13> kCoins = {10,  20,  30,  50,  75,   100, 150,
                                           200, 300, 500, 750, 1000, 1500};
constexpr std::array<double, 3> kVouchers = {1, 2, 5};

std::vector<RewardData> CardTable() {
    std::vector<RewardData> rows;
    for (int tier = 0; tier < kTiers; ++tier) {
        for (std::size_t i = 0; i < 16; ++i) {
            RewardData row;
            row.tierId = tier;
            row.chance = kChance[i];
            row.chanceB = kChancePoor[i];
            row.publicChance = row.chance;
            if (i < kCoins.size()) {
                row.item.nameId = "coins" + std::to_string(i);
                row.item.rewards = {{Currency::Coin, kCoins[i] * (tier + 1)}};
            } else {
                row.item.nameId = "vouchers" + std::to_string(i);
                row.item.rewards = {{Currency::Voucher, kVouchers[i - kCoins.size()]}};
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// The table's rows and the host the generator draws its random numbers from.
HeadlessOptions BenchOptions() {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-data";
    o.cachePath = "/tmp/pw-bench-cache";
    return o;
}

struct Setup {
    HeadlessHost host{BenchOptions()};
    std::vector<RewardData> table = CardTable();

    // The backend client's vault as the generator reads it.
    struct Vault final : WalletService {
        std::int32_t VaultAmount() const override { return 5000; }
    } vault;
    WalletService::Scope vaultLink{&vault};

    std::span<const RewardData> Rows(bool wholeTable) const {
        return wholeTable ? std::span<const RewardData>(table)
                          : std::span<const RewardData>(table).subspan(16 * 5, 16);
    }
};

// pw::Random as a standard generator, so the peers pay for the same random numbers.
struct RandomBits {
    using result_type = std::uint32_t;
    Random random{7};
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }
    result_type operator()() { return random.NextU32(); }
};

void BM_SelectWeightedReward(benchmark::State& state) {
    Setup setup;
    const auto rows = setup.Rows(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RewardGenerator::SelectWeightedReward(rows));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(rows.size()) + " rows");
}
BENCHMARK(BM_SelectWeightedReward)->Arg(0)->Arg(1);

// Peer: prefix sums in single precision, then the first sum that reaches r; 0 past the end.
void BM_PrefixSumBinarySearch(benchmark::State& state) {
    Setup setup;
    const auto rows = setup.Rows(state.range(0) != 0);
    std::vector<float> sums;
    float sum = 0;
    for (const auto& row : rows) {
        sum += row.chance;
        sums.push_back(sum);
    }
    Random random(7);
    const auto draw = [&](float r) {
        const auto it = std::lower_bound(sums.begin(), sums.end(), r);
        return it == sums.end() ? 0 : static_cast<std::int32_t>(it - sums.begin());
    };
    // The peer must answer as the game does, or the comparison means nothing.
    for (int step = 0; step <= 10'000; ++step) {
        const float r = static_cast<float>(step) / 100.0f;
        if (draw(r) != RewardGenerator::SelectWeightedReward(rows, r)) {
            state.SkipWithError("the prefix-sum peer disagrees with the game's draw");
            return;
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(draw(random.Range(0.0f, 100.0f)));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(rows.size()) + " rows");
}
BENCHMARK(BM_PrefixSumBinarySearch)->Arg(0)->Arg(1);

void BM_DiscreteDistribution(benchmark::State& state) {
    Setup setup;
    const auto rows = setup.Rows(state.range(0) != 0);
    std::vector<double> weights;
    for (const auto& row : rows) {
        weights.push_back(row.chance);
    }
    std::discrete_distribution<std::int32_t> distribution(weights.begin(), weights.end());
    RandomBits bits;
    for (auto _ : state) {
        benchmark::DoNotOptimize(distribution(bits));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(rows.size()) + " rows");
}
BENCHMARK(BM_DiscreteDistribution)->Arg(0)->Arg(1);

// The wheel's whole call: services looked up, the record read, the result's rewards copied.
void BM_GetLuckySpinRewardIndex(benchmark::State& state) {
    Setup setup;
    FrameLoop& loop = setup.host.loop();
    auto& csv = loop.CreateObject("CsvLoadingManager").AddComponent<CsvLoadingManager>();
    Config config;
    config.basicCardRewards = setup.table;
    csv.UseConfiguration(std::move(config), {});
    auto& saves = loop.CreateObject("SaveManager").AddComponent<SaveManager>();
    SaveObject save = SaveObject::CreateNew();
    save.basic.tier = 5;
    saves.LoadSaveFromServer(std::move(save));
    auto& generator = loop.CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.GetLuckySpinRewardIndex(true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetLuckySpinRewardIndex);

}  // namespace
}  // namespace pw

BENCHMARK_MAIN();
