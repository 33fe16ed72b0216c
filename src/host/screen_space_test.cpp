/*
 * Checks the layout arithmetic against positions worked out by hand, then checks which object a
 * press ends up on. The layout cases place one child in one parent and probe points just inside
 * and just outside the expected edges. The press tests share a full-screen object with a button in
 * its middle, put other objects over or beside it, and compare the recorded clicks. Input is
 * queued and dispatched by a frame, so each action is followed by RunFrames before its effect is
 * checked.
 */
#include "host/screen_space.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/widgets.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using testing::HostFixture;

// The default screen is 1080 × 1920 pixels at scale 1.
struct LayoutCase {
    // Also serves as the test's name, so it must be unique and hold only characters that
    // googletest accepts there: no spaces or dashes.
    std::string name;
    RectTransform parent, child;
    float canvasScale;
    Vec2 centre;  // where the child's middle lies on screen
    std::vector<Vec2> inside, outside;
};
// googletest finds this by its name and signature and prints the case's name instead of its raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Anchors, pivot, rotation and scale keep their defaults, which the expected numbers take to be
// centred, unturned and unscaled.
RectTransform Rect(Vec2 position, Vec2 size) {
    RectTransform rt;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

std::vector<LayoutCase> LayoutCases() {
    std::vector<LayoutCase> cases;
    // The middle is (540 + 100, 960 - 200) = (640, 760), so the child spans 540 to 740 across and
    // 710 to 810 up. The probes lie 5 pixels to either side of those edges.
    cases.push_back({"CentredWithAnOffset",
                     Rect({}, {1080, 1920}),
                     Rect({100, -200}, {200, 100}),
                     1,
                     {640, 760},
                     {{545, 715}, {735, 805}},
                     {{535, 760}, {640, 815}}});
    // The anchors span the parent's full width, so the child is 1080 - 80 = 1000 wide, from 40 to
    // 1040. Its pivot sits on the bottom edge, so it reaches from 0 to 200 up.
    RectTransform stretched;
    stretched.anchorMin = {0, 0};
    stretched.anchorMax = {1, 0};
    stretched.sizeDelta = {-80, 200};
    stretched.pivot = {0.5f, 0};
    cases.push_back({"StretchedAlongTheBottom",
                     Rect({}, {1080, 1920}),
                     stretched,
                     1,
                     {540, 100},
                     {{45, 5}, {1035, 195}},
                     {{35, 100}, {540, 205}}});
    // With the pivot at (540, 960), the child hangs down and to the right: 540 to 740 across, 860
    // to 960 up.
    RectTransform pivoted = Rect({0, 0}, {200, 100});
    pivoted.pivot = {0, 1};  // top left on the parent's centre
    cases.push_back({"PivotAtTheTopLeft",
                     Rect({}, {1080, 1920}),
                     pivoted,
                     1,
                     {640, 910},
                     {{545, 865}, {735, 955}},
                     {{535, 910}, {640, 965}}});
    // After the turn it covers 490 to 590 across and 760 to 1160 up. The point (540, 1150) is a
    // hit only because of the turn, and (700, 960) would be one without it.
    RectTransform turned = Rect({}, {400, 100});
    turned.rotationZ = 90;
    cases.push_back({"TurnedAQuarter",
                     Rect({}, {1080, 1920}),
                     turned,
                     1,
                     {540, 960},
                     {{540, 1150}, {520, 780}},
                     {{700, 960}, {540, 1170}}});
    // The parent's middle is at (540, 1360). Its scale halves both the child's offset, 200 to 100,
    // and its side, 200 to 100, giving 590 to 690 across.
    RectTransform halved = Rect({0, 400}, {1080, 1920});
    halved.localScale = {0.5f, 0.5f, 1};
    cases.push_back({"InsideAHalvedParent",
                     halved,
                     Rect({200, 0}, {200, 200}),
                     1,
                     {640, 1360},
                     {{595, 1315}, {685, 1405}},
                     {{585, 1360}, {640, 1415}}});
    // The parent fills the screen with half the units. An offset of 100 units is 200 pixels, so
    // the middle is at 740, and the side of 100 units covers 200 pixels.
    cases.push_back({"OnADoubledCanvas",
                     Rect({}, {540, 960}),
                     Rect({100, 0}, {100, 100}),
                     2,
                     {740, 960},
                     {{645, 865}, {835, 1055}},
                     {{635, 960}, {740, 1065}}});
    return cases;
}

class LayoutTest : public HostFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, RectanglesLieOnScreenAsTheirAnchorsPivotAndScaleSay) {
    const LayoutCase& c = GetParam();
    loop().SetCanvasScaleFactor(c.canvasScale);
    HostObject& parent = loop().CreateObject("Parent");
    parent.rect() = c.parent;
    HostObject& child = loop().CreateObject("Child", &parent);
    child.rect() = c.child;
    const Vec2 centre = ScreenPosition(child);
    // The tolerance absorbs float rounding, such as the cosine of 90 degrees not being exactly
    // zero.
    EXPECT_NEAR(centre.x, c.centre.x, 1e-3);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-3);
    const ScreenRect rect = ScreenRectOf(child);
    for (Vec2 p : c.inside) {
        EXPECT_TRUE(rect.Contains(p)) << p.x << ", " << p.y;
    }
    for (Vec2 p : c.outside) {
        EXPECT_FALSE(rect.Contains(p)) << p.x << ", " << p.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return info.param.name; });

// A button in the middle of the screen, and a finger on it.
class HitTest : public HostFixture {
  protected:
    void SetUp() override {
        HostFixture::SetUp();
        screen_ = &loop().CreateObject("Screen");
        screen_->rect().sizeDelta = loop().screenSize();
        // On the default screen the button spans 340 to 740 across and 885 to 1035 up.
        button_ = &AddButton(*screen_, "Spin", {0, 0}, {400, 150});
    }
    Button& AddButton(HostObject& parent, const std::string& name, Vec2 at, Vec2 size) {
        HostObject& o = loop().CreateObject(name, &parent);
        o.rect().anchoredPosition = at;
        o.rect().sizeDelta = size;
        o.AddComponent<Image>();
        Button& b = o.AddComponent<Button>();
        // The name is captured by value: the parameter is a reference, often to a temporary, and
        // the listener runs long after this call.
        b.onClick.AddListener([this, name] { clicks_.push_back(name); });
        return b;
    }
    // Comes after its existing siblings, so it is drawn above them. With no pointer handler on it
    // or its parent, a press it catches goes nowhere.
    HostObject& Cover(HostObject& parent, Vec2 size, bool catchesRays = true) {
        HostObject& o = loop().CreateObject("Cover", &parent);
        o.rect().sizeDelta = size;
        o.AddComponent<Image>().raycastTarget = catchesRays;
        return o;
    }
    void Tap() {
        host().Click(button_->gameObject());
        host().RunFrames(1);
    }

    HostObject* screen_ = nullptr;
    Button* button_ = nullptr;
    std::vector<std::string> clicks_;
};

TEST_F(HitTest, APressReachesTheButtonOnlyWhenNothingTakesItFirst) {
    struct Case {
        // `arrange` is a plain function pointer, so the lambdas below cannot capture and get the
        // fixture as an argument.
        const char* name;
        bool reaches;
        void (*arrange)(HitTest&, HostObject& cover);
    };
    const Case cases[] = {
        {"a picture drawn above it", false, [](HitTest&, HostObject&) {}},
        {"a picture that lets rays through", true,
         [](HitTest&, HostObject& c) { c.GetComponent<Image>()->raycastTarget = false; }},
        {"a switched-off picture", true, [](HitTest&, HostObject& c) { c.SetActive(false); }},
        {"a picture scaled to nothing", true,
         [](HitTest&, HostObject& c) {
             // A zero scale makes the determinant zero, so Contains fails although the size is
             // still 300 × 100.
             c.rect().localScale = {0, 0, 1};
         }},
        {"a picture beside it", true,
         [](HitTest&, HostObject& c) {
             // The cover now starts at 790, clear of the button's right edge at 740.
             c.rect().anchoredPosition = {400, 0};
         }},
        {"a picture drawn below it", true,
         [](HitTest& t, HostObject& c) {
             (void)t;
             // Drawn first means searched first, so the button replaces it as the topmost.
             c.SetAsFirstSibling();
         }},
        {"a text label above it", true,
         [](HitTest&, HostObject& c) {
             c.DestroyComponent(*c.GetComponent<Image>());
             c.AddComponent<Label>().text = "SPIN";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks_.clear();
        // Smaller than the button but lying over its middle, which is where the press is aimed.
        HostObject& cover = Cover(*screen_, {300, 100});
        c.arrange(*this, cover);
        host().RunFrames(1);
        EXPECT_EQ(host().CanPress(button_->gameObject()), c.reaches);
        Tap();
        EXPECT_EQ(clicks_,
                  c.reaches ? std::vector<std::string>{"Spin"} : std::vector<std::string>{});
        // The cases share one screen, so a cover left behind would block the next case.
        cover.Destroy();
        host().RunFrames(1);
    }
}

TEST_F(HitTest, APressOnAPartOfAButtonReachesTheButton) {
    HostObject& icon = loop().CreateObject("Icon", &button_->gameObject());
    icon.rect().sizeDelta = {100, 100};
    icon.AddComponent<Image>();
    host().RunFrames(1);
    EXPECT_TRUE(host().CanPress(button_->gameObject()));
    // The icon is the topmost object but handles no pointers, so the search climbs to its parent,
    // the button.
    EXPECT_EQ(PointerReceiverAt(loop(), ScreenPosition(icon)), &button_->gameObject());
    host().Click(icon);
    host().RunFrames(1);
    EXPECT_EQ(clicks_, std::vector<std::string>{"Spin"});
}

TEST_F(HitTest, TheTopmostOfTwoButtonsTakesThePressAndAMissTakesNothing) {
    // Spans 490 to 890, so it shares 490 to 740 with Spin, including Spin's middle at 540.
    Button& above = AddButton(*screen_, "Above", {150, 0}, {400, 150});  // overlaps the right
    host().RunFrames(1);
    host().ClickAt({400, 960});  // only Spin lies here
    host().ClickAt({600, 960});  // both: the later one is drawn above
    host().ClickAt({20, 20});    // nothing
    host().RunFrames(1);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"Spin", "Above"}));
    EXPECT_FALSE(host().CanPress(button_->gameObject()));  // its middle lies under Above
    EXPECT_TRUE(host().CanPress(above.gameObject()));
    // A screen drawn later (a popup's backdrop) covers everything of the first.
    HostObject& popup = loop().CreateObject("Popup");
    // Larger than the screen and a later root, so it is searched last. Its half-clear colour makes
    // no difference, as the hit test reads the picture's alpha and not the tint.
    popup.rect().sizeDelta = {1188, 2112};
    popup.AddComponent<Image>().color = {0, 0, 0, 0.5f};
    host().RunFrames(1);
    EXPECT_FALSE(host().CanPress(above.gameObject()));
    host().ClickAt({600, 960});
    host().RunFrames(1);
    // Still the two earlier clicks: the backdrop swallowed the third.
    EXPECT_EQ(clicks_.size(), 2u);
}

TEST_F(HitTest, AReleaseGoesToWhatThePressLandedOnAndAMissedTargetGetsNothing) {
    int downs = 0, ups = 0;
    button_->onPointerDown.AddListener([&] { ++downs; });
    button_->onPointerUp.AddListener([&] { ++ups; });
    host().PointerDown(button_->gameObject());
    host().RunFrames(1);
    HostObject& cover = Cover(*screen_, {1080, 1920});  // appears while the finger is down
    // The cover now lies under the finger, yet the button gets the release because it got the
    // press.
    host().PointerUp(button_->gameObject());
    host().RunFrames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Now the press lands on the cover, and so does its release.
    host().PointerDown(button_->gameObject());
    host().RunFrames(1);
    cover.Destroy();
    host().RunFrames(1);
    // Nothing covers the button any more, but the press went to the cover, so the button hears no
    // release.
    host().PointerUp(button_->gameObject());
    host().RunFrames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Aimed at a button switched off before the frame dispatches it: nothing is pressed.
    host().Click(button_->gameObject());
    button_->gameObject().SetActive(false);
    host().RunFrames(1);
    // The list is not cleared in this test, so this also shows that the separate down and up above
    // recorded no click.
    EXPECT_TRUE(clicks_.empty());
    EXPECT_FALSE(host().CanPress(button_->gameObject()));
}

}  // namespace
}  // namespace pw
