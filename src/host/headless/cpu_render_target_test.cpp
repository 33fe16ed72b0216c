#include "host/headless/cpu_render_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "host/pointer_input.h"
#include "host/screen_space.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

// The mean straight from the pixels, as a full scan would find it.
double ScannedMean(const CpuRenderTarget& target) {
    const auto& px = target.pixels();
    const double sum = std::accumulate(px.begin(), px.end(), 0.0);
    return sum / (255.0 * static_cast<double>(px.size()));
}

TEST(CpuRenderTargetTest, StampsBlendAndTheKeptMeanMatchesAScan) {
    CpuRenderTarget target(100, 50);
    EXPECT_EQ(target.ReadMean(), 0);
    const MaskBrush disc = MaskBrush::Disc(10);
    // A ring of half-alpha so added stamps saturate gradually.
    MaskBrush soft{MaskBrush::NextId(), 4, 4, std::vector<std::uint8_t>(16, 100)};

    const MaskStamp inside{{0.1f, 0.2f}, {0.1f, 0.2f}};     // 10 x 10 pixels at (10, 10)
    const MaskStamp overEdge{{0.95f, 0.9f}, {0.1f, 0.2f}};  // clipped at the corner
    target.DrawStamps(std::vector{inside, overEdge}, disc, MaskBlend::Add);
    EXPECT_EQ(target.ReadPixel(15, 15), 1);
    EXPECT_EQ(target.ReadPixel(10, 10), 0);  // the disc's corner
    EXPECT_EQ(target.ReadPixel(98, 48), 1);
    EXPECT_FLOAT_EQ(target.ReadMean(), static_cast<float>(ScannedMean(target)));

    const MaskStamp soft4{{0.5f, 0.5f}, {0.04f, 0.08f}};
    for (int i = 0; i < 3; ++i) {
        target.DrawStamps(std::vector{soft4}, soft, MaskBlend::Add);
    }
    EXPECT_EQ(target.ReadPixel(51, 26), 1);  // 300 saturates at 255
    target.DrawStamps(std::vector{soft4}, soft, MaskBlend::ReverseSubtract);
    EXPECT_NEAR(target.ReadPixel(51, 26), 155.0 / 255.0, 1e-6);
    target.DrawStamps(std::vector{inside}, disc, MaskBlend::ReverseSubtract);
    EXPECT_EQ(target.ReadPixel(15, 15), 0);
    EXPECT_FLOAT_EQ(target.ReadMean(), static_cast<float>(ScannedMean(target)));

    const auto before = target.version();
    target.Clear(1);
    EXPECT_GT(target.version(), before);
    EXPECT_EQ(target.ReadMean(), 1.0f);
    target.Clear(0);
    EXPECT_EQ(target.ReadMean(), 0.0f);
}

// The kept mean over the pixels a cut-off counts, against a scan of them.
double ScannedCountedMean(const CpuRenderTarget& target, const Picture& source, float cutOff) {
    double sum = 0, n = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(target.width());
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(target.height());
            if (source.AlphaAt(u, v) >= cutOff) {
                sum += target.ReadPixel(x, y);
                ++n;
            }
        }
    }
    return sum / n;
}

// A round picture on a square mask: its clear corners are nothing to scratch, so rubbing the
// disc alone reaches a mean of 1, in both directions and across a clear.
TEST(CpuRenderTargetTest, ACutOffCountsOnlyTheOpaquePartOfTheSurfacePicture) {
    // A picture at twice the mask's resolution: an opaque disc, a faint ring, clear corners.
    Picture round{128, 128, std::vector<std::uint8_t>(128 * 128, 0)};
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 64,
                        dy = static_cast<float>(y) + 0.5f - 64;
            const float r2 = dx * dx + dy * dy;
            round.alpha[static_cast<std::size_t>(y * 128 + x)] = r2 <= 48 * 48   ? 255
                                                                 : r2 <= 64 * 64 ? 20
                                                                                 : 0;
        }
    }
    CpuRenderTarget target(64, 64);
    target.SetMeanCutOff(&round, 0.2f);
    const MaskBrush disc = MaskBrush::Disc(64);
    const MaskStamp half{{0, 0}, {1, 0.5f}};  // the lower half
    target.DrawStamps(std::vector{half}, MaskBrush{MaskBrush::NextId(), 1, 1, {255}},
                      MaskBlend::Add);
    EXPECT_NEAR(target.ReadMean(), 0.5, 0.02);
    EXPECT_FLOAT_EQ(target.ReadMean(), static_cast<float>(ScannedCountedMean(target, round, 0.2f)));
    // The disc of radius 24 mask pixels is all that counts; the brush is a little larger.
    target.DrawStamps(std::vector{MaskStamp{{0.1f, 0.1f}, {0.8f, 0.8f}}}, disc, MaskBlend::Add);
    EXPECT_EQ(target.ReadMean(), 1.0f);
    EXPECT_LT(ScannedMean(target), 0.9);
    target.DrawStamps(std::vector{MaskStamp{{0.3f, 0.3f}, {0.2f, 0.2f}}}, disc,
                      MaskBlend::ReverseSubtract);
    EXPECT_FLOAT_EQ(target.ReadMean(), static_cast<float>(ScannedCountedMean(target, round, 0.2f)));
    target.Clear(0);
    EXPECT_EQ(target.ReadMean(), 0.0f);
    target.Clear(1);
    EXPECT_EQ(target.ReadMean(), 1.0f);

    // A picture with nothing opaque enough, or none, counts every pixel again.
    const Picture clear{4, 4, std::vector<std::uint8_t>(16, 10)};
    target.Clear(0);
    target.DrawStamps(std::vector{half}, MaskBrush{MaskBrush::NextId(), 1, 1, {255}},
                      MaskBlend::Add);
    target.SetMeanCutOff(&clear, 0.2f);
    EXPECT_FLOAT_EQ(target.ReadMean(), 0.5f);
    target.SetMeanCutOff(&round, 0.2f);
    EXPECT_NEAR(target.ReadMean(), 0.5, 0.02);
    target.SetMeanCutOff(nullptr, 0);
    EXPECT_FLOAT_EQ(target.ReadMean(), 0.5f);
}

TEST(CpuRenderTargetTest, ABrushIsResizedToTheStamp) {
    CpuRenderTarget target(64, 64);
    const MaskBrush disc = MaskBrush::Disc(64);
    // The 64-pixel brush stamped at half size covers a 32-pixel disc.
    target.DrawStamps(std::vector{MaskStamp{{0, 0}, {0.5f, 0.5f}}}, disc, MaskBlend::Add);
    const double area = target.ReadMean() * 64 * 64;
    EXPECT_NEAR(area, 3.14159 * 16 * 16, 20);
    EXPECT_EQ(target.ReadPixel(16, 16), 1);
    EXPECT_EQ(target.ReadPixel(40, 16), 0);
}

TEST(PointerInputTest, PhasesFollowTheDeviceOneChangePerFrame) {
    PointerInput input;
    input.Press(0, {10, 10});
    input.Release(0);  // a tap quicker than a frame still shows as down, then up
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetMouseButtonDown());
    EXPECT_TRUE(input.HasWork());
    input.BeginFrame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetMouseButtonUp());
    EXPECT_FALSE(input.GetMouseButton());
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.HasWork());

    input.Press(3, {1, 1});
    input.BeginFrame();
    input.Move(3, {5, 1});
    input.BeginFrame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].position, (Vec2{5, 1}));
    EXPECT_FALSE(input.GetMouseButton());  // only the first finger drives the mouse
    input.BeginFrame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Stationary);
    input.SetTouchSupported(false);
    EXPECT_EQ(input.touchCount(), 0);
}

class PlacementTest : public testing::HostFixture {};

TEST_F(PlacementTest, AnObjectMovedUnderAnotherParentStaysWhereItIs) {
    HostObject& a = loop().CreateObject("A");
    a.rect().anchoredPosition = {100, 50};
    a.rect().sizeDelta = {300, 300};
    HostObject& b = loop().CreateObject("B");
    b.rect().anchorMin = {0, 0};
    b.rect().anchorMax = {1, 1};
    b.rect().sizeDelta = {-40, -20};
    HostObject& child = loop().CreateObject("Child", &a);
    child.rect().anchorMin = {0, 0};
    child.rect().anchorMax = {1, 0.5f};  // stretched: its size follows the parent
    child.rect().anchoredPosition = {5, 7};
    child.rect().sizeDelta = {-10, 0};
    child.rect().localScale = {2, 0.5f, 1};
    const auto corners = [](const HostObject& o) {
        const ScreenRect r = ScreenRectOf(o);
        return std::pair{r.toScreen.Apply(r.min),
                         r.toScreen.Apply({r.min.x + r.size.x, r.min.y + r.size.y})};
    };
    const auto before = corners(child);
    SetParentKeepingPlacement(child, &b);
    EXPECT_EQ(child.parent(), &b);
    const auto after = corners(child);
    EXPECT_NEAR(after.first.x, before.first.x, 1e-3);
    EXPECT_NEAR(after.first.y, before.first.y, 1e-3);
    EXPECT_NEAR(after.second.x, before.second.x, 1e-3);
    EXPECT_NEAR(after.second.y, before.second.y, 1e-3);
}

TEST_F(PlacementTest, AHeldFingerKeepsFramesFromBeingSkipped) {
    host().TouchDown(0, {5, 5});
    host().RunFor(1);
    EXPECT_EQ(host().framesSkipped(), 0u);
    host().TouchUp(0);
    host().RunFrames(2);
    host().RunFor(10);
    EXPECT_GT(host().framesSkipped(), 0u);
}

}  // namespace
}  // namespace pw
