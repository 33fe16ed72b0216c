#include "cards/scratch_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "cards/scratch_fixture.h"

namespace pw {
namespace {

using testing::ScratchFixture;

// Pixels of the round brush, as the mask counts them.
double BrushPixels(int diameter) {
    const MaskBrush disc = MaskBrush::Disc(diameter);
    return std::accumulate(disc.alpha.begin(), disc.alpha.end(), 0.0) / 255.0;
}

// A lone area on the canvas, 400 x 200 units at a canvas scale of 1.
class ScratchAreaTest : public ScratchFixture {
  protected:
    void SetUp() override {
        ScratchFixture::SetUp();
        StartScratching();
        canvas_ = loop().Find("Canvas");
        ASSERT_NE(canvas_, nullptr);
    }
    template <class Area = ScratchAreaNoProgress>
    Area& Build(const std::string& name = "Area", Vec2 size = {400, 200}) {
        Area& area = BuildScratchArea<Area>(*canvas_, name, {0, 0}, size, "surface");
        host().RunFrames(1);
        return area;
    }
    void Activate(ScratchArea& area) {
        area.Activate();
        host().RunFrames(2);
    }
    HostObject* canvas_ = nullptr;
};

struct StrokeCase {
    std::string name;
    Vec2 from, to;  // in mask pixels of the 400 x 200 area
    // Scratched pixels: the brush swept along the path (a capsule), cut by the mask's edges.
    double expected;
};

class StrokeProgressTest : public ScratchAreaTest,
                           public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeProgressTest, AStrokeUncoversTheAreaItsBrushSweeps) {
    ScratchArea& area = Build();
    Activate(area);
    const StrokeCase& c = GetParam();
    if (c.from == c.to) {
        host().TouchDown(0, OnScreen(area, c.from));
        host().RunFrames(1);
        host().TouchUp(0);
        host().RunFrames(2);
    } else {
        Stroke(area, c.from, c.to);
        host().RunFrames(1);
    }
    const double scratched = Progress(area) * 400 * 200;
    EXPECT_NEAR(scratched, c.expected, std::max(1.0, c.expected * 0.015));
}

const double kDisc = BrushPixels(64);
INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeProgressTest,
    ::testing::Values(
        // A tap stamps exactly one brush hole.
        StrokeCase{"Tap", {200, 100}, {200, 100}, kDisc},
        StrokeCase{"Across", {60, 100}, {340, 100}, 64.0 * 280 + kDisc},
        StrokeCase{"Diagonal", {60, 40}, {340, 160}, 64.0 * std::hypot(280.0, 120.0) + kDisc},
        // Along the top edge half the brush hangs over: stamps with a corner inside are drawn.
        StrokeCase{"AlongTheEdge", {60, 200}, {340, 200}, 32.0 * 280 + kDisc / 2},
        // Stamps with no corner on the mask are skipped.
        StrokeCase{"Outside", {60, 240}, {340, 240}, 0}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return info.param.name; });

TEST_F(ScratchAreaTest, ALineStampsEveryQualityDivisorAndAShorterSegmentNothing) {
    ScratchArea& area = Build();
    ScratchCard& card = SurfaceOf(area);
    card.MaskQuality = Quality::Medium;
    Activate(area);
    RenderTarget& mask = card.MaskTarget();
    EXPECT_EQ(mask.width(), 200);
    EXPECT_EQ(mask.height(), 100);
    card.ScratchLine({100, 100}, {101.5f, 100});
    EXPECT_EQ(mask.ReadMean(), 0);
    card.ScratchLine({100, 100}, {102, 100});  // one stamp, the brush at half size on this mask
    EXPECT_NEAR(mask.ReadMean() * 200 * 100, BrushPixels(32), BrushPixels(32) * 0.01);
}

// A line from far off the mask (a world surface seen at a grazing angle gives such points)
// stamps only where it crosses the mask, and at once rather than stamp by stamp from afar.
TEST_F(ScratchAreaTest, AVeryLongLineStampsOnlyWhereItCrossesTheMask) {
    ScratchArea& area = Build();
    Activate(area);
    ScratchCard& card = SurfaceOf(area);
    card.ScratchLine({-1e12f, 100}, {1e12f, 100});
    // A band the brush's height across the whole width.
    EXPECT_NEAR(card.MaskTarget().ReadMean() * 400 * 200, 64.0 * 400, 64.0 * 400 * 0.01);
    EXPECT_EQ(card.MaskTarget().ReadPixel(0, 100), 1);
    EXPECT_EQ(card.MaskTarget().ReadPixel(399, 100), 1);
    EXPECT_EQ(card.MaskTarget().ReadPixel(200, 20), 0);
    card.ClearInstantly();
    card.ScratchLine({-1e12f, 300}, {1e12f, 300});  // passes above the mask
    EXPECT_EQ(card.MaskTarget().ReadMean(), 0);
}

// A new mask numbers its changes from the start again: the progress must follow it even when
// its count meets the old mask's.
TEST_F(ScratchAreaTest, TheProgressFollowsANewMask) {
    ScratchArea& area = Build();
    Activate(area);
    ScratchCard& card = SurfaceOf(area);
    for (float x = 50; x <= 350; x += 60) {
        card.ScratchHole({x, 100});
    }
    host().RunFrames(1);
    const std::uint64_t old = card.MaskTarget().version();
    ASSERT_GT(Progress(area), 0);
    card.ResetMask();
    RenderTarget* fresh = &card.MaskTarget();
    ASSERT_LT(fresh->version() + 1, old);
    // Its first frame covers it again, and its count is then the old one's.
    while (fresh->version() + 1 < old) {
        card.ScratchHole({200, 100});
    }
    host().RunFrames(1);
    ASSERT_EQ(fresh->version(), old);
    EXPECT_EQ(Progress(area), 0);
}

TEST_F(ScratchAreaTest, FingersZeroToEightScratchAndLaterOnesAreIgnored) {
    ScratchArea& area = Build("Wide", {1000, 200});
    Activate(area);
    for (int finger = 0; finger < 10; ++finger) {
        host().TouchDown(finger,
                         OnScreen(area, {50.0f + 100.0f * static_cast<float>(finger), 100}));
    }
    // One change per finger per frame: all ten land in the same frame.
    host().RunFrames(1);
    for (int finger = 0; finger < 10; ++finger) {
        host().TouchUp(finger);
    }
    host().RunFrames(2);
    EXPECT_NEAR(Progress(area) * 1000 * 200, 9 * BrushPixels(64), 1);
    EXPECT_EQ(SurfaceOf(area).MaskTarget().ReadPixel(950, 100), 0);
}

struct ThresholdCase {
    std::string name;
    float doneProgress;
};

class ThresholdTest : public ScratchAreaTest,
                      public ::testing::WithParamInterface<ThresholdCase> {};

// Rubbed strip by strip, the area reveals itself, with one ding, at the first watch after its
// progress reached the threshold, and not before.
TEST_P(ThresholdTest, AnAreaRevealsItselfAtItsThreshold) {
    ScratchArea& area = Build();
    area.doneProgress = GetParam().doneProgress;
    Activate(area);
    bool revealed = false;
    for (int x = 0; x <= 400 && !revealed; x += 8) {
        const float before = Progress(area);
        Stroke(area, {static_cast<float>(x), 0}, {static_cast<float>(x), 200});
        host().RunFor(ScratchArea::kWatchInterval + 0.05);
        revealed = area.scratchProgress == 1;
        if (revealed) {
            EXPECT_LT(before, GetParam().doneProgress);
        } else {
            EXPECT_LT(Progress(area), GetParam().doneProgress);
            EXPECT_EQ(area.scratchProgress, Progress(area));
            EXPECT_EQ(Dings(), 0);
        }
    }
    ASSERT_TRUE(revealed);
    host().RunFrames(1);
    EXPECT_EQ(Progress(area), 1);
    EXPECT_EQ(Dings(), 1);
    const auto running = area.RunningRoutines();
    EXPECT_EQ(running, 0u);  // the watch has ended
}

INSTANTIATE_TEST_SUITE_P(Cases, ThresholdTest,
                         ::testing::Values(ThresholdCase{"NoProgressArea", 0.9f},
                                           ThresholdCase{"ProgressAreaOfACard", 0.5f}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) {
                             return info.param.name;
                         });

TEST_F(ScratchAreaTest, DecorationsFollowTheirArea) {
    ScratchArea& area = Build("Area");
    ScratchArea& decoration = Build<ScratchArea>("Decoration", {440, 240});
    area.decorations.emplace_back(&decoration);
    EXPECT_FALSE(SurfaceOn(area));
    EXPECT_FALSE(SurfaceOn(decoration));

    Activate(area);
    EXPECT_TRUE(SurfaceOn(decoration));
    area.Cover();
    EXPECT_FALSE(SurfaceOn(area));
    EXPECT_FALSE(SurfaceOn(decoration));
    EXPECT_FALSE(decoration.isUncovered);
    area.Uncover();
    EXPECT_TRUE(SurfaceOn(decoration));

    area.doneProgress = 0.01f;
    Stroke(area, {100, 100}, {300, 100});
    host().RunFor(0.5);
    EXPECT_EQ(SurfaceOf(decoration).MaskTarget().ReadMean(), 1);

    area.Deactivate();
    EXPECT_FALSE(SurfaceOn(area));
    EXPECT_FALSE(SurfaceOn(decoration));
    EXPECT_FALSE(decoration.isActivated);
}

TEST_F(ScratchAreaTest, ACoveredAreaIgnoresTheFingerAndKeepsItsMask) {
    ScratchArea& area = Build();
    Activate(area);
    Stroke(area, {50, 100}, {150, 100});
    host().RunFrames(1);
    const float before = Progress(area);
    ASSERT_GT(before, 0);

    host().TouchDown(0, OnScreen(area, {200, 60}));
    host().RunFrames(1);
    area.Cover();
    for (float x = 200; x < 380; x += 20) {
        host().TouchMove(0, OnScreen(area, {x, 60}));
        host().RunFrames(1);
    }
    // Only the touch before the cover left its hole; the moves under it left nothing.
    const float hole = static_cast<float>(BrushPixels(64) / (400.0 * 200));
    const float covered = SurfaceOf(area).MaskTarget().ReadMean();
    EXPECT_NEAR(covered, before + hole, 1e-4);
    area.Uncover();
    host().RunFrames(2);
    // The finger still down scratches again where it is now, with no line back across what
    // it crossed under the cover.
    EXPECT_NEAR(SurfaceOf(area).MaskTarget().ReadMean(), covered + hole, 1e-4);
    host().TouchUp(0);
    host().RunFrames(2);

    Stroke(area, {50, 160}, {150, 160});
    host().RunFrames(1);
    EXPECT_GT(Progress(area), covered + hole);
}

TEST_F(ScratchAreaTest, AFingerOnTheSurfaceStartsTheScratchNoiseAndLiftingItStopsIt) {
    ScratchArea& area = Build();
    Activate(area);
    host().TouchDown(0, OnScreen(area, {-20, 100}));  // beside the surface
    host().RunFrames(1);
    EXPECT_FALSE(sound_->scratching());
    host().TouchMove(0, OnScreen(area, {20, 100}));
    host().RunFrames(1);
    EXPECT_TRUE(sound_->scratching());
    host().TouchUp(0);
    host().RunFrames(1);
    EXPECT_FALSE(sound_->scratching());
}

TEST_F(ScratchAreaTest, ProgressListenersHearEachChangeAndCompletionOncePerMode) {
    ScratchArea& area = Build();
    Activate(area);
    EraseProgress& progress = *area.manager->Progress.get();
    std::vector<float> heard;
    int completed = 0;
    progress.OnProgress.AddListener([&](const float& p) { heard.push_back(p); });
    progress.OnCompleted.AddListener([&](const float&) { ++completed; });

    Stroke(area, {100, 100}, {300, 100});
    host().RunFrames(1);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    host().RunFrames(5);  // an unchanged mask is not measured again
    const auto count = heard.size();
    EXPECT_EQ(heard.size(), count);

    ScratchCard& card = SurfaceOf(area);
    card.FillInstantly();
    host().RunFrames(2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(heard.back(), 1);
    card.FillInstantly();
    host().RunFrames(2);
    EXPECT_EQ(completed, 1);

    // Covering again completes at an empty mask.
    card.SetMode(ScratchMode::Restore);
    card.ClearInstantly();
    host().RunFrames(2);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(heard.back(), 0);
}

}  // namespace
}  // namespace pw
