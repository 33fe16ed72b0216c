#include "host/headless/cpu_render_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "host/pointer_input.h"
#include "host/rect_geometry.h"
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

TEST_F(PlacementTest, ChildrenLieInTheirParentsRectangleAtTheCanvasScale) {
    loop().SetScreenSize({1000, 2000});
    loop().SetCanvasScaleFactor(2);
    HostObject& root = loop().CreateObject("Root");  // stretched over the 500 x 1000 canvas
    root.rect().anchorMin = {0, 0};
    root.rect().anchorMax = {1, 1};
    root.rect().sizeDelta = {0, 0};
    HostObject& child = loop().CreateObject("Child", &root);
    child.rect().anchoredPosition = {50, -100};
    child.rect().sizeDelta = {200, 100};
    child.rect().localScale = {0.5f, 0.5f, 1};
    const ScreenPlacement p = PlacementOf(child);
    EXPECT_EQ(p.position, (Vec2{600, 800}));
    // 200 x 100 units at a scale of 2 x 0.5.
    EXPECT_EQ(p.Min(), (Vec2{500, 750}));
    EXPECT_EQ(p.Max(), (Vec2{700, 850}));
    EXPECT_EQ(p.ToLocal({700, 850}), (Vec2{100, 50}));
    EXPECT_TRUE(p.Contains({501, 751}));
    EXPECT_FALSE(p.Contains({499, 751}));

    HostObject& corner = loop().CreateObject("Corner", &child);
    corner.rect().anchorMin = corner.rect().anchorMax = {0, 0};
    corner.rect().pivot = {0, 0};
    corner.rect().sizeDelta = {20, 20};
    EXPECT_EQ(PlacementOf(corner).Min(), (Vec2{500, 750}));
}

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
    const ScreenPlacement before = PlacementOf(child);
    SetParentKeepingPlacement(child, &b);
    EXPECT_EQ(child.parent(), &b);
    const ScreenPlacement after = PlacementOf(child);
    EXPECT_EQ(after.Min(), before.Min());
    EXPECT_EQ(after.Max(), before.Max());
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
