/*
 * Exercises the scene stream against a headless host by changing objects, running a frame and
 * reading the JSON message that results. The fixture keeps one drawn root and one undrawn root,
 * and its stream lives through the whole test, so what a message holds depends on the captures
 * before it. Most tests therefore take a first capture as a baseline and then check the
 * difference. The mask test also draws into a streamed render target that two objects share.
 */
#include "host/browser/scene_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/browser/streamed_render_target.h"
#include "host/headless/headless_host.h"
#include "host/widgets.h"

namespace pw {
namespace {

using nlohmann::json;

// Members initialize in declaration order, and each one here uses those above it: the loop comes
// from the host, the roots from the loop, and the stream's filter compares against the canvas.
class SceneStreamTest : public ::testing::Test {
  protected:
    HeadlessHost host;
    FrameLoop& loop = host.loop();
    HostObject& canvas = loop.CreateObject("Canvas");
    HostObject& services = loop.CreateObject("Services");
    SceneStream stream{loop, [this](const HostObject& o) { return &o == &canvas; }};

    HostObject& Add(const std::string& name, HostObject& parent) {
        return loop.CreateObject(name, &parent);
    }
    // Runs one frame before capturing, so changes made since the last call are picked up. An empty
    // message becomes a null json, because parsing "" would throw.
    json Capture() {
        host.RunFrames(1);
        const std::string text = stream.Capture();
        return text.empty() ? json() : json::parse(text);
    }
    // Finds a node only in messages that carry its name, such as its first one or a keyframe;
    // later changes omit "nm". The message must have an "n" list, and the pointer returned points
    // into it, so it must outlive the pointer.
    static const json* NodeNamed(const json& msg, const std::string& name) {
        for (const auto& n : msg["n"]) {
            if (n.value("nm", "") == name) {
                return &n;
            }
        }
        return nullptr;
    }
};

TEST_F(SceneStreamTest, FirstCaptureDrawsOnlyTheDrawnRootsThenAnIdleSceneSendsNothing) {
    HostObject& wheel = Add("Wheel", canvas);
    wheel.AddComponent<Image>().sprite = "wheel_disc";
    Add("Console", services).AddComponent<Label>().text = "debug";
    const json first = Capture();
    // Canvas and Wheel; the Services root and its Console are filtered out together.
    ASSERT_EQ(first["n"].size(), 2u);
    const json* w = NodeNamed(first, "Wheel");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((*w)["im"][0], "wheel_disc");
    EXPECT_EQ((*w)["p"], NodeNamed(first, "Canvas")->at("id"));
    EXPECT_EQ(NodeNamed(first, "Console"), nullptr);
    EXPECT_TRUE(Capture().is_null());
    host.RunFor(5);
    // Compares the raw string, since the helper would run another frame and turn "" into null.
    EXPECT_EQ(stream.Capture(), "");
}

TEST_F(SceneStreamTest, AChangeSendsOnlyItsFieldAndInvisibleChangesNothing) {
    HostObject& disc = Add("Disc", canvas);
    Label& label = Add("Text", canvas).AddComponent<Label>();
    Capture();
    disc.rect().rotationZ = 42.5f;
    json msg = Capture();
    ASSERT_EQ(msg["n"].size(), 1u);
    EXPECT_EQ(msg["n"][0].size(), 2u) << msg.dump();  // the id and the rotation
    EXPECT_EQ(msg["n"][0]["rz"], 42.5);
    // Sent values are remembered at their sent precision, so 42.501 has to compare equal to the
    // 42.5 already sent.
    disc.rect().rotationZ = 42.501f;  // below what is drawn
    EXPECT_TRUE(Capture().is_null());
    label.text = "<sprite index=1> 120";
    msg = Capture();
    ASSERT_EQ(msg["n"].size(), 1u);
    EXPECT_EQ(msg["n"][0]["lb"][0], "<sprite index=1> 120");
}

TEST_F(SceneStreamTest, HiddenSubtreesWaitAndGoneObjectsAreListed) {
    HostObject& popup = Add("Popup", canvas);
    HostObject& text = Add("Text", popup);
    HostObject& doomed = Add("Doomed", canvas);
    const json first = Capture();
    // The id is saved now because the gone list names objects by id alone.
    const int doomedId = NodeNamed(first, "Doomed")->at("id");
    popup.SetActive(false);
    text.rect().anchoredPosition = {10, 20};
    json msg = Capture();
    // Only the popup's "a" goes out; the text's move to 10, 20 is held back while its parent is
    // inactive.
    ASSERT_EQ(msg["n"].size(), 1u);
    EXPECT_EQ(msg["n"][0]["a"], 0);
    popup.SetActive(true);
    msg = Capture();
    ASSERT_EQ(msg["n"].size(), 2u);  // shown again, with the change made while hidden
    // Index 1 is the text: a parent comes before its children in the list.
    EXPECT_EQ(msg["n"][1]["ps"], json::array({10, 20}));
    doomed.Destroy();
    msg = Capture();
    EXPECT_EQ(msg["x"], json::array({doomedId}));
    EXPECT_TRUE(Capture().is_null());
}

TEST_F(SceneStreamTest, AnObjectMovedOutOfSightIsDroppedAndSentWholeWhenItReturns) {
    HostObject& hidden = Add("Hidden", canvas);
    hidden.SetActive(false);
    HostObject& panel = Add("Panel", canvas);
    Add("Child", panel);
    const json first = Capture();
    const int panelId = NodeNamed(first, "Panel")->at("id");
    panel.SetParent(&hidden);
    json msg = Capture();
    // Only the top of the dropped subtree is listed. The page removes Child along with Panel, so
    // Child must later be sent again in full.
    EXPECT_EQ(msg["x"], json::array({panelId}));
    panel.SetParent(&canvas);
    msg = Capture();
    ASSERT_NE(NodeNamed(msg, "Panel"), nullptr);
    ASSERT_NE(NodeNamed(msg, "Child"), nullptr) << "the page dropped the child with its parent";
    // A returning object is new to the page and gets a fresh id; the old one is not reused.
    EXPECT_NE(NodeNamed(msg, "Panel")->at("id"), panelId);
}

TEST_F(SceneStreamTest, SiblingOrderAndSoundsAndKeyframes) {
    Add("A", canvas);
    HostObject& b = Add("B", canvas);
    Capture();
    b.SetAsFirstSibling();
    json msg = Capture();
    // Moving B to the front changes two indices, B from 1 to 0 and A from 0 to 1.
    ASSERT_EQ(msg["n"].size(), 2u);
    stream.AddSound("Coins", 1.25f, 0.3f, false);
    msg = Capture();
    // The expected 0.3 is parsed as a double, so the float must be written in short form; its
    // widened value, about 0.30000001, would not match.
    EXPECT_EQ(msg["snd"], json::parse(R"([["Coins",1.25,0.3,0]])"));
    EXPECT_FALSE(msg.contains("n") && !msg["n"].empty());
    const json key = json::parse(stream.Keyframe());
    EXPECT_EQ(key["key"], 1);
    EXPECT_EQ(key["n"].size(), 3u);
    EXPECT_EQ(NodeNamed(key, "B")->at("i"), 0);
}

// A picture with a scratch mask over it: the page gets the whole mask first, then only the
// strokes, each brush once, until a keyframe starts over.
TEST_F(SceneStreamTest, AScratchMaskGoesWholeThenAsStrokes) {
    HostObject& surface = Add("Surface", canvas);
    surface.AddComponent<Image>().sprite = "card_face";
    HostObject& twin = Add("Twin", surface);
    HostObject& plain = Add("Plain", canvas);
    StreamedRenderTarget mask(20, 10);
    bool shown = true;
    // Both objects return the same mask, and the lambda reads the flag by reference, so clearing
    // it later takes the mask away from both.
    stream.SetMaskSource([&](const HostObject& o) -> RenderTarget* {
        return shown && (&o == &surface || &o == &twin) ? &mask : nullptr;
    });
    json msg = Capture();
    // Ids are copied here because the later stroke messages carry no names to search by.
    const json surfaceId = NodeNamed(msg, "Surface")->at("id");
    const json twinId = NodeNamed(msg, "Twin")->at("id");
    const auto withId = [](const json& m, const json& id) -> json {
        for (const auto& n : m["n"]) {
            if (n["id"] == id) {
                return n;
            }
        }
        return nullptr;
    };
    const json& whole = NodeNamed(msg, "Surface")->at("sm");
    EXPECT_EQ(whole["w"], 20);
    EXPECT_EQ(whole["h"], 10);
    // One run covers the blank mask: 20 * 10 = 200 bytes of value 0.
    EXPECT_EQ(whole["rle"], json({0, 200}));
    EXPECT_FALSE(NodeNamed(msg, "Plain")->contains("sm"));
    EXPECT_TRUE(Capture().is_null()) << "an untouched mask sends nothing";

    MaskBrush brush = MaskBrush::Disc(4);
    brush.id = MaskBrush::NextId();
    // On the 20 by 10 mask this stamp is 4 by 4 pixels, with its lower corner at pixel 10, 5.
    const MaskStamp stamp{{0.5f, 0.5f}, {0.2f, 0.4f}};
    mask.DrawStamps({&stamp, 1}, brush, MaskBlend::Add);
    msg = Capture();
    ASSERT_EQ(msg["n"].size(), 2u) << "both pictures over the mask get the stroke";
    const json ops = withId(msg, twinId)["sm"];
    EXPECT_EQ(ops["g"], mask.serial());
    EXPECT_FALSE(ops.contains("rle"));
    EXPECT_EQ(ops["op"][0][1], std::to_string(brush.id));
    // Taking the ops empties the mask's list, so the stream has to share one take between both
    // nodes; otherwise the second would get no stroke.
    EXPECT_EQ(withId(msg, surfaceId)["sm"], ops);
    EXPECT_TRUE(msg["br"].contains(std::to_string(brush.id)));
    mask.DrawStamps({&stamp, 1}, brush, MaskBlend::Add);
    msg = Capture();
    EXPECT_FALSE(msg.contains("br")) << "a brush is sent once";

    const json key = json::parse(stream.Keyframe());
    // A keyframe may go to a page that holds no earlier mask, so strokes alone would not be
    // enough.
    EXPECT_TRUE(withId(key, surfaceId)["sm"].contains("rle"));
    mask.DrawStamps({&stamp, 1}, brush, MaskBlend::Add);
    EXPECT_TRUE(Capture().contains("br")) << "a keyframe starts the brushes over";

    shown = false;
    msg = Capture();
    // Checked first because indexing a null json yields null, which would let the next expectation
    // pass with the node absent.
    ASSERT_TRUE(withId(msg, surfaceId).is_object());
    EXPECT_TRUE(withId(msg, surfaceId)["sm"].is_null());
    (void)plain;
}

TEST_F(SceneStreamTest, AddressesToOpenRideWithTheNextMessage) {
    Capture();
    // The quotes in the address check that it is escaped inside the JSON message.
    stream.AddOpen("https://example.com/terms?a=\"b\"");
    const json msg = Capture();
    EXPECT_EQ(msg["open"], json({"https://example.com/terms?a=\"b\""}));
    EXPECT_TRUE(Capture().is_null());
}

}  // namespace
}  // namespace pw
