// A stroke of 10 finger samples on a 512 x 512 scratch mask, one sample per frame as the host
// delivers them, and the progress read after it: through the headless host, its pointer input,
// the scratch surface and the in-memory render target. Peer in the same run: a plain loop that
// writes the same brush stamps into a byte array. Goal: within 1.5x of the peer, also when the
// progress counts only the opaque part of the surface picture. The progress
// read alone, over mask sizes, shows it costs the same for any size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/cards_screen.h"
#include "cards/scratch_area.h"
#include "host/headless/cpu_render_target.h"
#include "host/headless/headless_host.h"
#include "host/screen_space.h"

namespace pw {
namespace {

constexpr int kMask = 512;
constexpr int kBrush = 64;  // the card layout's brush
constexpr int kSamples = 10;
constexpr float kStep = 20;  // pixels between samples: 1200 px/s at 60 frames per second

HeadlessOptions BenchOptions() {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-scratch-data";
    o.cachePath = "/tmp/pw-bench-scratch-cache";
    return o;
}

// The samples of the stroke, in mask pixels.
std::vector<Vec2> Samples() {
    std::vector<Vec2> out;
    for (int i = 0; i < kSamples; ++i) {
        out.push_back({100 + kStep * static_cast<float>(i), 256});
    }
    return out;
}

// The same stamps the surface draws for those samples: a hole at the first, then each sample
// joined to the one before it or the one before that, a stamp every mask pixel.
std::vector<Vec2> PeerStamps() {
    const auto samples = Samples();
    std::vector<Vec2> stamps{samples[0]};
    for (int k = 1; k < kSamples; ++k) {
        const Vec2 a = samples[static_cast<std::size_t>(k)];
        const Vec2 b = samples[static_cast<std::size_t>(k == 1 || k % 2 == 0 ? k - 1 : k - 2)];
        const int n = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y));
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            stamps.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return stamps;
}

void PeerDraw(std::vector<std::uint8_t>& mask, const std::vector<Vec2>& stamps,
              const MaskBrush& brush) {
    std::fill(mask.begin(), mask.end(), 0);
    for (Vec2 p : stamps) {
        const int x0 = static_cast<int>(std::lround(p.x - kBrush / 2.0f));
        const int y0 = static_cast<int>(std::lround(p.y - kBrush / 2.0f));
        for (int y = 0; y < kBrush; ++y) {
            std::uint8_t* row = mask.data() + static_cast<std::size_t>(y0 + y) * kMask + x0;
            const std::uint8_t* src = brush.alpha.data() + static_cast<std::size_t>(y) * kBrush;
            for (int x = 0; x < kBrush; ++x) {
                row[x] = static_cast<std::uint8_t>(std::min(row[x] + src[x], 255));
            }
        }
    }
}

float PeerMean() {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kMask) * kMask);
    PeerDraw(mask, PeerStamps(), MaskBrush::Disc(kBrush));
    double sum = 0;
    for (std::uint8_t v : mask) {
        sum += v;
    }
    return static_cast<float>(sum / (255.0 * static_cast<double>(mask.size())));
}

void BM_PeerByteArray(benchmark::State& state) {
    const MaskBrush brush = MaskBrush::Disc(kBrush);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kMask) * kMask);
    const auto stamps = PeerStamps();
    for (auto _ : state) {
        PeerDraw(mask, stamps, brush);
        benchmark::DoNotOptimize(mask.data());
        benchmark::ClobberMemory();
    }
    state.counters["stamps"] = static_cast<double>(stamps.size());
}
BENCHMARK(BM_PeerByteArray)->Unit(benchmark::kMicrosecond);

void BM_ScratchStroke(benchmark::State& state) {
    HeadlessHost host(BenchOptions());
    FrameLoop& loop = host.loop();
    loop.SetScreenSize({1080, 1920});
    HostObject& canvas = loop.CreateObject("Canvas");
    ScratchArea& area = BuildScratchArea<ScratchAreaNoProgress>(
        canvas, "Area", {0, 0}, {static_cast<float>(kMask), static_cast<float>(kMask)}, "s");
    area.doneProgress = 2;  // never reveals: every iteration scratches
    host.RunFrames(1);
    area.Activate();
    host.RunFrames(2);
    ScratchCard& card = *area.manager->Card.get();
    EraseProgress& progress = *area.manager->Progress.get();
    if (state.range(0) != 0) {
        // Measured with a cut-off: an opaque picture, so the share is the peer's, but every
        // stamp also keeps the sum over the counted pixels.
        host.SetPicture("opaque",
                        Picture{kMask, kMask, std::vector<std::uint8_t>(kMask * kMask, 255)});
        card.ProgressCutOff = 0.2f;
        card.SetSurfaceSprite("opaque");
    }
    const ScreenRect rect = ScreenRectOf(area.gameObject());
    const Vec2 min = rect.toScreen.Apply(rect.min);
    std::vector<Vec2> path;
    for (Vec2 p : Samples()) {
        path.push_back({min.x + p.x, min.y + p.y});
    }
    float read = 0;
    for (auto _ : state) {
        card.ClearInstantly();
        host.TouchDown(0, path[0]);
        host.RunFrames(1);
        for (int i = 1; i < kSamples; ++i) {
            host.TouchMove(0, path[static_cast<std::size_t>(i)]);
            host.RunFrames(1);
        }
        host.TouchUp(0);
        host.RunFrames(1);
        const float now = progress.GetProgress();
        benchmark::DoNotOptimize(now);
        read = now;
    }
    // The surface must have drawn what the peer draws: the same share of the mask.
    if (std::fabs(read - PeerMean()) > 1e-3f) {
        state.SkipWithError(("the surface drew " + std::to_string(read) + ", the peer " +
                             std::to_string(PeerMean()))
                                .c_str());
    }
}
BENCHMARK(BM_ScratchStroke)->ArgName("cutOff")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading the mean back, for masks from 64 to 2048 pixels a side.
void BM_ProgressRead(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    CpuRenderTarget target(side, side);
    const MaskBrush brush = MaskBrush::Disc(kBrush);
    target.DrawStamps(std::vector{MaskStamp{{0.25f, 0.25f}, {0.5f, 0.5f}}}, brush, MaskBlend::Add);
    for (auto _ : state) {
        benchmark::DoNotOptimize(target.ReadMean());
    }
    state.SetComplexityN(static_cast<std::int64_t>(side) * side);
}
BENCHMARK(BM_ProgressRead)->RangeMultiplier(4)->Range(64, 2048)->Complexity();

}  // namespace
}  // namespace pw

BENCHMARK_MAIN();
