#include "host/browser/scene_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/headless/headless_host.h"
#include "host/widgets.h"

namespace pw {
namespace {

using nlohmann::json;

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
    json Capture() {
        host.RunFrames(1);
        const std::string text = stream.Capture();
        return text.empty() ? json() : json::parse(text);
    }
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
    ASSERT_EQ(first["n"].size(), 2u);
    const json* w = NodeNamed(first, "Wheel");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((*w)["im"][0], "wheel_disc");
    EXPECT_EQ((*w)["p"], NodeNamed(first, "Canvas")->at("id"));
    EXPECT_EQ(NodeNamed(first, "Console"), nullptr);
    EXPECT_TRUE(Capture().is_null());
    host.RunFor(5);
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
    const int doomedId = NodeNamed(first, "Doomed")->at("id");
    popup.SetActive(false);
    text.rect().anchoredPosition = {10, 20};
    json msg = Capture();
    ASSERT_EQ(msg["n"].size(), 1u);
    EXPECT_EQ(msg["n"][0]["a"], 0);
    popup.SetActive(true);
    msg = Capture();
    ASSERT_EQ(msg["n"].size(), 2u);  // shown again, with the change made while hidden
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
    EXPECT_EQ(msg["x"], json::array({panelId}));
    panel.SetParent(&canvas);
    msg = Capture();
    ASSERT_NE(NodeNamed(msg, "Panel"), nullptr);
    ASSERT_NE(NodeNamed(msg, "Child"), nullptr) << "the page dropped the child with its parent";
    EXPECT_NE(NodeNamed(msg, "Panel")->at("id"), panelId);
}

TEST_F(SceneStreamTest, SiblingOrderAndSoundsAndKeyframes) {
    Add("A", canvas);
    HostObject& b = Add("B", canvas);
    Capture();
    b.SetAsFirstSibling();
    json msg = Capture();
    ASSERT_EQ(msg["n"].size(), 2u);
    stream.AddSound("Coins", 1.25f, 0.3f, false);
    msg = Capture();
    EXPECT_EQ(msg["snd"], json::parse(R"([["Coins",1.25,0.3,0]])"));
    EXPECT_FALSE(msg.contains("n") && !msg["n"].empty());
    const json key = json::parse(stream.Keyframe());
    EXPECT_EQ(key["key"], 1);
    EXPECT_EQ(key["n"].size(), 3u);
    EXPECT_EQ(NodeNamed(key, "B")->at("i"), 0);
}

}  // namespace
}  // namespace pw
