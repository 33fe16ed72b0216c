/*
 * Checks the recorded strokes of a mask against what was drawn, and its pixel runs against the
 * pixels read back one by one. The helpers turn the op text and the runs into values that can be
 * compared. Since taking the ops empties them, each call of the helper sees only what was drawn
 * after the previous one.
 */
#include "host/browser/streamed_render_target.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pw {
namespace {

using nlohmann::json;

// The ops come without outer brackets, so they are added here; no ops then parse as an empty
// array.
json Ops(StreamedRenderTarget& t, bool* replayable = nullptr) {
    std::string ops;
    const bool ok = t.TakeOps(ops);
    if (replayable != nullptr) {
        *replayable = ok;
    }
    return json::parse("[" + ops + "]");
}

// The runs expanded back to bytes, rows from the bottom.
std::vector<int> Expand(const std::string& runs) {
    std::vector<int> out;
    const json r = json::parse(runs);
    for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
        // Each pair is value then count, while insert takes the count first.
        out.insert(out.end(), r[i + 1].get<std::size_t>(), r[i].get<int>());
    }
    return out;
}

TEST(StreamedRenderTargetTest, StrokesAreKeptForThePageAndAClearSupersedesThem) {
    StreamedRenderTarget t(40, 20);
    const MaskBrush brush = [] {
        MaskBrush b = MaskBrush::Disc(8);
        b.id = MaskBrush::NextId();
        return b;
    }();
    const MaskStamp stamps[] = {{{0.1f, 0.2f}, {0.2f, 0.4f}}, {{0.5f, 0.5f}, {0.2f, 0.4f}}};
    t.DrawStamps(stamps, brush, MaskBlend::Add);
    EXPECT_GT(t.ReadMean(), 0.0f);  // the pixels change as on the CPU target
    const json ops = Ops(t);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0][0], "s");
    EXPECT_EQ(ops[0][1], std::to_string(brush.id));
    EXPECT_EQ(ops[0][2], 0);
    // Both stamps share one flat list, four numbers each: lower corner, then size.
    EXPECT_EQ(ops[0][3], json({0.1, 0.2, 0.2, 0.4, 0.5, 0.5, 0.2, 0.4}));
    EXPECT_TRUE(Ops(t).empty());  // taken once
    ASSERT_TRUE(t.brushes().contains(brush.id));
    const json b = json::parse(t.brushes().at(brush.id));
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(b[1], 8);
    // An 8 by 8 brush has 64 alpha bytes, which encode to 88 characters with padding.
    EXPECT_EQ(b[2].get<std::string>().size(), 4 * ((64 + 2) / 3));

    t.DrawStamps(stamps, brush, MaskBlend::ReverseSubtract);
    t.Clear(0.25f);
    const json cleared = Ops(t);
    ASSERT_EQ(cleared.size(), 1u);  // the stamps before the clear no longer matter
    EXPECT_EQ(cleared[0], json({"c", 0.25}));
}

TEST(StreamedRenderTargetTest, TooMuchUnsentDrawingAsksForTheWholeMask) {
    StreamedRenderTarget t(64, 64);
    const MaskBrush brush = MaskBrush::Disc(4);
    // Each stamp takes about 26 characters, as in "0.12346,0.65432,0.05,0.05,", so 4000 of them
    // come to some 104000, past the limit of 65536.
    std::vector<MaskStamp> many(4000, MaskStamp{{0.123456f, 0.654321f}, {0.05f, 0.05f}});
    t.DrawStamps(many, brush, MaskBlend::Add);
    bool replayable = true;
    // An overflow leaves no partial strokes behind, and this take also resets the flag for the
    // drawing below.
    EXPECT_TRUE(Ops(t, &replayable).empty());
    EXPECT_FALSE(replayable);
    // After the whole mask has gone, strokes are replayable again.
    t.DrawStamps({many.data(), 1}, brush, MaskBlend::Add);
    EXPECT_EQ(Ops(t, &replayable).size(), 1u);
    EXPECT_TRUE(replayable);
    // A brush without an id is named by its pixels, never by 0.
    ASSERT_EQ(t.brushes().size(), 1u);
    EXPECT_NE(t.brushes().begin()->first, 0u);
}

TEST(StreamedRenderTargetTest, RunsHoldEveryPixel) {
    StreamedRenderTarget t(16, 8);
    t.Clear(0);
    // Covers x 4 to 12 and y 2 to 6 of the 16 by 8 mask, leaving a blank border on all sides.
    const MaskStamp stamp{{0.25f, 0.25f}, {0.5f, 0.5f}};
    t.DrawStamps({&stamp, 1}, MaskBrush::Disc(6), MaskBlend::Add);
    const std::vector<int> px = Expand(t.Runs());
    ASSERT_EQ(px.size(), 16u * 8u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Reading a pixel gives a fraction of 1, so it is scaled back to a byte before
            // comparing.
            EXPECT_EQ(px[static_cast<std::size_t>(y) * 16 + x],
                      static_cast<int>(std::lround(t.ReadPixel(x, y) * 255)))
                << x << "," << y;
        }
    }
    // Full and blank pixels must both occur, or a uniform mask could hide a mistake in row order.
    EXPECT_NE(std::count(px.begin(), px.end(), 255), 0);
    EXPECT_NE(std::count(px.begin(), px.end(), 0), 0);
}

}  // namespace
}  // namespace pw
