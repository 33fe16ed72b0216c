/*
 * Steps a window factory through frames and checks which window is active, which objects are
 * switched on and where the windows stand. SetUp builds the surroundings, CreateWindows adds the
 * windows and their factory, and CreateShownWindows also runs the loop until the first window has
 * settled. The tests then call OpenFeature or CloseActiveFeatures, or press a button, and look
 * twice: right after the call, when the active window has already changed, and again after some
 * frames, when the showing and hiding are done. The map windows_ holds plain pointers to the
 * current set of windows, and DestroyWindows empties it together with the objects.
 */
#include "ui/window_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ui/popup_layout.h"
#include "ui/popup_test_fixture.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/window_open.h"

namespace pw {
namespace {

using ::testing::IsEmpty;

// What CreateWindows needs to build one window. A bare {ScreenEnum::Featured} gets the symmetrical
// animation and no close button.
struct WindowLayout {
    ScreenEnum index;
    AnimationType animation = AnimationType::Symmetrical;
    bool closeButton = false;
};

class WindowFactoryTest : public testing::PopupFixture {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        popups_ = &CreateFactory({});
        container_ = &loop().CreateObject("Windows", &canvasObject());
        // The windows copy this size, and a slide ends half of it away from its start: 540
        // sideways, 960 up or down.
        container_->rect().sizeDelta = {1080, 1920};
        header_ = &loop().CreateObject("Header", &canvasObject());
    }

    // As the main menu builds them: every window switched off, the factory configured before
    // it is switched on.
    WindowFactory& CreateWindows(std::vector<WindowLayout> layouts) {
        HostObject& object = loop().CreateObject("WindowFactory", &canvasObject());
        object.SetActive(false);
        HostObject& reset = loop().CreateObject("ResetTransform", container_);
        // No test puts a window here by hand, so a window found at {0, -40} was moved there by the
        // factory.
        reset.rect().anchoredPosition = {0, -40};
        std::vector<ComponentRef<ScreenWindow>> list;
        for (const auto& layout : layouts) {
            HostObject& root = loop().CreateObject(
                "Window" + std::to_string(static_cast<int>(layout.index)), container_);
            root.SetActive(false);
            root.rect().sizeDelta = container_->rect().sizeDelta;
            HostObject& panel = loop().CreateObject("MainPanel", &root);
            auto& w = root.AddComponent<ScreenWindow>();
            w.mainPanel = panel.weak_from_this();
            w.index = layout.index;
            w.animationType = layout.animation;
            if (layout.closeButton) {
                w.closeButton = &PopupLayout::CloseButton(panel);
            }
            // Only the profile window has something to switch off, so opening another window must
            // leave the header on.
            if (layout.index == ScreenEnum::Profile) {
                w.objectsToDisable.push_back(header_->weak_from_this());
            }
            // The map and the factory's list refer to the same component, so tests can compare
            // what the factory returns by pointer.
            windows_[layout.index] = &w;
            list.emplace_back(&w);
        }
        auto& factory = object.AddComponent<WindowFactory>();
        factory.screenWindows = list;
        factory.resetTransform = reset.weak_from_this();
        object.SetActive(true);
        return factory;
    }

    // The usual main menu, with the first window shown.
    WindowFactory& CreateShownWindows(AnimationType cardsAnimation = AnimationType::Symmetrical) {
        WindowFactory& f = CreateWindows({{ScreenEnum::Cards, cardsAnimation},
                                          {ScreenEnum::Featured},
                                          {ScreenEnum::Payouts},
                                          {ScreenEnum::Profile, AnimationType::LeftRight, true}});
        // Long enough for the cards window to appear and finish its animation, so a test starts
        // from a panel scale of 1 and can notice a new showing.
        host().RunFor(1);
        EXPECT_EQ(f.activeWindow(), windows_[ScreenEnum::Cards]);
        return f;
    }

    // Clears one set of windows so that a loop can build the next in the same test. The last frame
    // lets the destruction finish before new objects join the container.
    void DestroyWindows(WindowFactory& f) {
        f.gameObject().Destroy();
        // Walks a copy of the child list, since destroying a child may change the list itself.
        for (const auto& child : std::vector(container_->children())) {
            child->Destroy();
        }
        windows_.clear();
        host().RunFrames(1);
    }

    static bool Shown(const ScreenWindow& w) { return w.gameObject().activeSelf(); }
    static Vec2 Position(const ScreenWindow& w) { return w.gameObject().rect().anchoredPosition; }

    PopupFactory* popups_ = nullptr;
    HostObject* container_ = nullptr;
    HostObject* header_ = nullptr;
    std::map<ScreenEnum, ScreenWindow*> windows_;
};

// The factory can look up its windows at once but shows none until a sound manager exists, however
// long the loop runs before that.
TEST_F(WindowFactoryTest, TheCardsWindowAppearsOnceTheSoundServiceExists) {
    // The fixture has already made a sound manager. It has to be gone before the factory is
    // switched on, or the cards window would not have to wait.
    sound().gameObject().Destroy();
    host().RunFrames(1);
    ASSERT_FALSE(SoundManager::exists());
    WindowFactory& f = CreateWindows({{ScreenEnum::Cards}, {ScreenEnum::Profile}});
    EXPECT_EQ(f.window(ScreenEnum::Profile), windows_[ScreenEnum::Profile]);
    host().RunFor(2);
    EXPECT_EQ(f.activeWindow(), nullptr);
    EXPECT_FALSE(Shown(*windows_[ScreenEnum::Cards]));

    CreateManager();
    // One frame is enough for the factory to notice the manager and switch the window on. The
    // panel's scale needs the longer run below to reach 1.
    host().RunFrames(1);
    ScreenWindow* cards = windows_[ScreenEnum::Cards];
    EXPECT_EQ(f.activeWindow(), cards);
    EXPECT_TRUE(Shown(*cards));
    // This first showing makes the window active but leaves lastActiveScreen alone; a switch
    // through OpenFeature sets it.
    EXPECT_EQ(f.lastActiveScreen, ScreenEnum::Invalid);
    // Closing a window must only hide it, because the same object is opened again later.
    EXPECT_TRUE(cards->hideOnClose);
    EXPECT_EQ(cards->activeCanvas.get(), canvasObject().GetComponent<Canvas>());
    EXPECT_THAT(popups_->activePopups(), IsEmpty());  // windows are not popups
    host().RunFor(1);
    EXPECT_NEAR(PanelScaleX(*cards), 1, 1e-5);
}

// Asking for the active screen returns its window and starts neither a hide nor a showing. Only
// two frames are run, so a restarted animation would still be visible in the scale.
TEST_F(WindowFactoryTest, OpeningTheCurrentScreenReturnsItWithoutShowingItAgain) {
    WindowFactory& f = CreateShownWindows();
    ScreenWindow* cards = windows_[ScreenEnum::Cards];
    EXPECT_EQ(f.OpenFeature(ScreenEnum::Cards), cards);
    host().RunFrames(2);
    EXPECT_NEAR(PanelScaleX(*cards), 1, 1e-5);  // a new showing would start from 0
    EXPECT_FALSE(cards->hiding());
    EXPECT_TRUE(Shown(*cards));
}

// One way for the old window to leave, with its expected end. The offset is added to the starting
// position: from {10, 20}, LeftRight ends at {550, 20} and TopBottom at {10, 980}.
struct SwitchCase {
    AnimationType animation;
    Vec2 offset;  // where the old window ends, from where it stood
    bool scalesOut;
};

// The switch takes two steps. The call itself makes the new window active, moves it to the reset
// position and puts it last among its siblings, but its object is switched on only in the next
// frame.
TEST_F(WindowFactoryTest, TheOldWindowLeavesAndTheNewOneAppearsAtTheResetPositionAFrameLater) {
    const SwitchCase cases[] = {
        {AnimationType::Symmetrical, {0, 0}, true},   {AnimationType::LeftRight, {540, 0}, false},
        {AnimationType::RightLeft, {-540, 0}, false}, {AnimationType::BottomTop, {0, -960}, false},
        {AnimationType::TopBottom, {0, 960}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.animation));
        WindowFactory& f = CreateShownWindows(c.animation);
        ScreenWindow* cards = windows_[ScreenEnum::Cards];
        ScreenWindow* payouts = windows_[ScreenEnum::Payouts];
        // Neither window starts at the reset position: the old one has to leave relative to its
        // own place, and the new one has to give up {300, 300}.
        cards->gameObject().rect().anchoredPosition = {10, 20};
        payouts->gameObject().rect().anchoredPosition = {300, 300};

        EXPECT_EQ(f.OpenFeature(ScreenEnum::Payouts), payouts);
        EXPECT_EQ(f.activeWindow(), payouts);
        EXPECT_EQ(f.lastActiveScreen, ScreenEnum::Payouts);
        EXPECT_TRUE(cards->hiding());
        EXPECT_FALSE(Shown(*payouts));
        EXPECT_EQ(Position(*payouts), (Vec2{0, -40}));
        // The container holds the reset object and four windows, so the new window moves to index
        // 4.
        EXPECT_EQ(payouts->gameObject().GetSiblingIndex(),
                  static_cast<int>(container_->childCount()) - 1);

        host().RunFrames(1);
        EXPECT_TRUE(Shown(*payouts));
        host().RunFor(1);
        EXPECT_FALSE(Shown(*cards));
        EXPECT_NEAR(Position(*cards).x, 10 + c.offset.x, 1);
        EXPECT_NEAR(Position(*cards).y, 20 + c.offset.y, 1);
        // The scale tells the two ways of leaving apart: a symmetrical window shrinks below 0.05,
        // a sliding one must not.
        EXPECT_EQ(PanelScaleX(*cards) < 0.05f, c.scalesOut);
        EXPECT_NEAR(PanelScaleX(*payouts), 1, 1e-5);
        DestroyWindows(f);
    }
}

// Reopening a window in the middle of its slide has to end that slide as well as move the window.
// The position is therefore checked in the call, a frame later and after a longer run.
TEST_F(WindowFactoryTest, GoingBackToAWindowStillSlidingOutShowsItAtTheResetPosition) {
    for (const AnimationType animation : {AnimationType::LeftRight, AnimationType::BottomTop}) {
        SCOPED_TRACE(static_cast<int>(animation));
        WindowFactory& f = CreateShownWindows(animation);
        ScreenWindow* cards = windows_[ScreenEnum::Cards];
        f.OpenFeature(ScreenEnum::Payouts);
        host().RunFrames(3);
        // Makes sure the case is the intended one: after three frames the window is still leaving
        // and has already moved.
        ASSERT_TRUE(cards->hiding());
        ASSERT_NE(Position(*cards), (Vec2{0, -40}));

        EXPECT_EQ(f.OpenFeature(ScreenEnum::Cards), cards);
        EXPECT_EQ(Position(*cards), (Vec2{0, -40}));
        host().RunFrames(1);
        // A slide that was still running would have carried the window away from this spot by now.
        EXPECT_EQ(Position(*cards), (Vec2{0, -40}));
        host().RunFor(1);
        EXPECT_TRUE(Shown(*cards));
        EXPECT_EQ(Position(*cards), (Vec2{0, -40}));
        EXPECT_NEAR(PanelScaleX(*cards), 1, 1e-5);
        EXPECT_FALSE(Shown(*windows_[ScreenEnum::Payouts]));
        // The window that slid out of the way leaves as usual.
        f.OpenFeature(ScreenEnum::Payouts);
        host().RunFor(1);
        EXPECT_FALSE(Shown(*cards));
        EXPECT_NE(Position(*cards), (Vec2{0, -40}));
        DestroyWindows(f);
    }
}

// The featured window is replaced before the frame in which it would have been switched on, so
// that pending showing must be dropped or two windows would be on together.
TEST_F(WindowFactoryTest, TwoSwitchesInOneFrameShowOnlyTheLastWindow) {
    WindowFactory& f = CreateShownWindows();
    f.OpenFeature(ScreenEnum::Featured);
    f.OpenFeature(ScreenEnum::Payouts);
    host().RunFor(1);
    EXPECT_FALSE(Shown(*windows_[ScreenEnum::Cards]));
    EXPECT_FALSE(Shown(*windows_[ScreenEnum::Featured]));
    EXPECT_TRUE(Shown(*windows_[ScreenEnum::Payouts]));
    EXPECT_EQ(f.activeWindow(), windows_[ScreenEnum::Payouts]);
}

// Closing clears both the active window and lastActiveScreen within the call, while the window's
// object goes off later and is kept for the next opening.
TEST_F(WindowFactoryTest, ClosingTheActiveFeatureLeavesNoScreenUntilTheNextOpens) {
    WindowFactory& f = CreateShownWindows();
    f.OpenFeature(ScreenEnum::Featured);
    host().RunFor(1);
    f.CloseActiveFeatures();
    EXPECT_EQ(f.activeWindow(), nullptr);
    EXPECT_EQ(f.lastActiveScreen, ScreenEnum::Invalid);
    host().RunFor(1);
    EXPECT_FALSE(Shown(*windows_[ScreenEnum::Featured]));
    EXPECT_FALSE(windows_[ScreenEnum::Featured]->gameObject().destroyed());

    f.CloseActiveFeatures();  // nothing is open: nothing happens
    EXPECT_EQ(f.OpenFeature(ScreenEnum::Cards), windows_[ScreenEnum::Cards]);
    host().RunFor(1);
    EXPECT_TRUE(Shown(*windows_[ScreenEnum::Cards]));
}

// A screen that no window claims yields null and a logged error, and the window already shown
// stays active.
TEST_F(WindowFactoryTest, AScreenWithoutAWindowChangesNothing) {
    WindowFactory& f = CreateShownWindows();
    for (ScreenEnum screen : {ScreenEnum::MaxFeatures, ScreenEnum::LuckySlots}) {
        // Cleared in each round, so the error for the first screen cannot satisfy the check for
        // the second.
        Log::Clear();
        EXPECT_EQ(f.OpenFeature(screen), nullptr);
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "no window for screen"));
    }
    host().RunFor(1);
    EXPECT_EQ(f.activeWindow(), windows_[ScreenEnum::Cards]);
    EXPECT_TRUE(Shown(*windows_[ScreenEnum::Cards]));
}

TEST_F(WindowFactoryTest, AWindowSwitchesOffItsObjectsAndTheScratchNoiseWhileShown) {
    WindowFactory& f = CreateShownWindows();
    // The cards window alone is enough to stop the scratch noise, but its list of objects is
    // empty, so the header stays on.
    EXPECT_FALSE(sound().canScratch());
    EXPECT_TRUE(header_->activeSelf());
    f.OpenFeature(ScreenEnum::Profile);
    // The header goes off with the showing, which comes a frame after the call.
    host().RunFrames(1);
    EXPECT_FALSE(header_->activeSelf());
    f.CloseActiveFeatures();
    host().RunFor(1);
    EXPECT_TRUE(sound().canScratch());
}

// Here the window is closed by its own button and not through the factory, which must still forget
// it at once.
TEST_F(WindowFactoryTest, AWindowsCloseButtonClearsTheActiveWindow) {
    WindowFactory& f = CreateShownWindows();
    ScreenWindow* profile = f.OpenFeature(ScreenEnum::Profile);
    host().RunFor(1);
    Press(*profile->closeButton.get());
    EXPECT_EQ(f.activeWindow(), nullptr);
    host().RunFor(1);
    EXPECT_FALSE(Shown(*profile));
    EXPECT_FALSE(profile->gameObject().destroyed());
}

TEST_F(WindowFactoryTest, AWindowOpenButtonSwitchesScreenAndClosesItsPopup) {
    WindowFactory& f = CreateShownWindows();
    auto* popup = popups_->ShowSimplePopup("", "Complete your profile first");
    HostObject& object = loop().CreateObject("GoToProfile", &popup->mainPanel.lock().operator*());
    // The button has to be there first: WindowOpen looks for it once, in Awake, and without one it
    // binds nothing.
    object.AddComponent<Button>();
    auto& open = object.AddComponent<WindowOpen>();
    // The screen and the popup are read when the click comes, so they can be set after the
    // component is added.
    open.screen = ScreenEnum::Payouts;
    open.popupToClose = popup;
    host().RunFor(1);

    Press(*object.GetComponent<Button>());
    EXPECT_EQ(f.activeWindow(), windows_[ScreenEnum::Payouts]);
    // The popup is only on its way out here. It has left the active list by the end of the run
    // below.
    EXPECT_TRUE(popup->hiding());
    host().RunFor(1);
    EXPECT_TRUE(Shown(*windows_[ScreenEnum::Payouts]));
    EXPECT_THAT(popups_->activePopups(), IsEmpty());
}

}  // namespace
}  // namespace pw
