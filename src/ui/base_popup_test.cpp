/*
 * Plays popups on a test host and checks their timing, the order of their steps, reopening and
 * button handling. The popup's hooks, the factory's notifications and the scratch-area callback
 * all write to one list of timed events, so their order relative to each other can be compared.
 * Open builds the usual popup; tests needing a button of their own or a dismissing backdrop build
 * one in the same order, setting the fields before Initialize. Time moves as the tests run frames,
 * so checks made right after a call see what it did at once.
 */
#include "ui/base_popup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_callbacks.h"
#include "ui/popup_layout.h"
#include "ui/popup_test_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The time is the loop's running clock, so tests compare it with a moment they noted themselves.
struct Event {
    std::string name;
    double at;
};

// A popup kind that notes every step of its life with the game time.
class RecordingPopup : public BasePopup {
  public:
    // Borrowed from the fixture and used unchecked by Note, so it must be set before Initialize,
    // which already calls a hook.
    std::vector<Event>* events = nullptr;
    void Note(const std::string& name) { events->push_back({name, loop().time()}); }

  protected:
    void CleanUp() override { Note("CleanUp"); }
    void OnBeforeShowStarted() override { Note("BeforeShow"); }
    void OnAfterShowCompleted() override { Note("AfterShow"); }
    void OnBeforeHideStarted() override { Note("BeforeHide"); }
    void OnAfterHideCompleted() override { Note("AfterHide"); }
};

// Defaults describe a popup with all its parts; a test names only what it changes.
struct Options {
    bool closeButton = true;
    bool overlay = true;
    bool covers = true;
    AnimationType animation = AnimationType::Symmetrical;
};

class BasePopupTest : public testing::PopupFixture {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        factory_ = &CreateFactory();
        // The factory and the callback report into the same list as the popup's hooks, which makes
        // their order visible.
        factory_->PopupOpened.Register(this, &BasePopupTest::Opened);
        factory_->PopupClosed.Register(this, &BasePopupTest::Closed);
        GlobalCallbacks::CoverScratchAreaDlg.Register(this, &BasePopupTest::Cover);
    }

    // Built by hand and opened with Initialize, as a screen with its own template does.
    RecordingPopup& Open(Options o = {}, PopupAction dismiss = {}, bool onlyHide = false) {
        HostObject& root = PopupLayout::Root(factory_->gameObject(), "Recording");
        Button* overlay = o.overlay ? &PopupLayout::Overlay(root) : nullptr;
        HostObject& panel = PopupLayout::Panel(root, {800, 600});
        Button* close = o.closeButton ? &PopupLayout::CloseButton(panel) : nullptr;
        auto& popup = root.AddComponent<RecordingPopup>();
        PopupLayout::Attach(popup, panel, overlay, close);
        popup.events = &events_;
        popup.coversScratchArea = o.covers;
        popup.animationType = o.animation;
        root.SetActive(true);
        // The Cover and BeforeShow events are in the list by the time this returns.
        popup.Initialize(factory_->canvas.get(), std::move(dismiss), onlyHide);
        return popup;
    }

    // Gives the first event of that name. A missing one fails the test but returns -1, so the
    // remaining checks still run.
    double At(const std::string& name) const {
        for (const auto& e : events_) {
            if (e.name == name) {
                return e.at;
            }
        }
        ADD_FAILURE() << name << " never happened";
        return -1;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : events_) {
            names.push_back(e.name);
        }
        return names;
    }
    bool Listed(const BasePopup& popup) const {
        for (BasePopup* p : factory_->activePopups()) {
            if (p == &popup) {
                return true;
            }
        }
        return false;
    }

    void Opened(BasePopup*) { events_.push_back({"Opened", loop().time()}); }
    void Closed(BasePopup*) { events_.push_back({"Closed", loop().time()}); }
    void Cover(bool covered) { events_.push_back({covered ? "Cover" : "Uncover", loop().time()}); }

    PopupFactory* factory_ = nullptr;
    std::vector<Event> events_;
};

TEST_F(BasePopupTest, ShowsOverThreeTenthsAndHidesOverThreeTwentiethsOfASecond) {
    const double opened = loop().time();
    RecordingPopup& popup = Open();
    HostObject& close = popup.closeButton->gameObject();
    HostObject& overlay = popup.overlay->gameObject();
    // No frame has been run yet: the part of the show before its first wait has already put
    // everything at its starting values.
    EXPECT_NEAR(PanelScaleX(popup), 0, 1e-5);
    EXPECT_EQ(close.rect().localScale.x, 0);
    EXPECT_EQ(overlay.GetComponent<Image>()->color.a, 0);
    EXPECT_TRUE(Listed(popup));

    host().RunFor(0.2);
    EXPECT_NEAR(At("AfterShow") - opened, 0.15, 0.02);  // half the show time, with a close button
    // At 0.2 seconds the close button is only 0.05 into its 0.15 second growth, which began at
    // half time.
    EXPECT_LT(close.rect().localScale.x, 1);
    host().RunFor(0.2);
    EXPECT_NEAR(PanelScaleX(popup), 1, 1e-5);
    EXPECT_NEAR(close.rect().localScale.x, 1, 1e-5);
    // The fade ends at the backdrop's own alpha, read before the fade began, and not at 1.
    EXPECT_NEAR(overlay.GetComponent<Image>()->color.a, 0.7f, 1e-5);

    const double closed = loop().time();
    // Turns empty when the popup is destroyed, which the plain reference cannot show.
    const ComponentRef<RecordingPopup> ref(&popup);
    popup.DisableObject();
    host().RunFor(0.1);
    // 0.1 of the 0.15 seconds have passed, so the popup is still active and listed; the next 0.1
    // takes it past the end.
    EXPECT_TRUE(popup.gameObject().activeSelf());
    EXPECT_TRUE(Listed(popup));
    host().RunFor(0.1);
    EXPECT_FALSE(ref);  // destroyed
    EXPECT_THAT(factory_->activePopups(), IsEmpty());
    EXPECT_NEAR(At("Closed") - closed, 0.15, 0.02);
}

TEST_F(BasePopupTest, WithoutACloseButtonTheShowCompletesAtOnce) {
    // With no close button to wait for, the show runs through inside Initialize, before the
    // factory is told, so AfterShow comes ahead of Opened.
    Open({.closeButton = false});
    EXPECT_THAT(Names(), ElementsAre("Cover", "BeforeShow", "AfterShow", "Opened"));
}

TEST_F(BasePopupTest, StepsAndNotificationsComeInOrder) {
    RecordingPopup& popup = Open();
    // Longer than the 0.3 second show, as the later 0.5 is longer than the 0.15 second hide, so
    // both run to their end.
    host().RunFor(0.5);
    popup.DisableObject();
    host().RunFor(0.5);
    // Opened precedes AfterShow here because the close button makes the show wait for half its
    // time. Uncover comes last, after the factory has heard of the closing.
    EXPECT_THAT(Names(), ElementsAre("Cover", "BeforeShow", "Opened", "AfterShow", "BeforeHide",
                                     "CleanUp", "AfterHide", "Closed", "Uncover"));
}

TEST_F(BasePopupTest, OnlyCoveringPopupsReportTheScratchArea) {
    // Everything but the scratch-area flag is as in the test above, so only Cover and Uncover may
    // drop out of the list.
    RecordingPopup& popup = Open({.covers = false});
    host().RunFor(0.5);
    popup.DisableObject();
    host().RunFor(0.5);
    EXPECT_THAT(Names(), ElementsAre("BeforeShow", "Opened", "AfterShow", "BeforeHide", "CleanUp",
                                     "AfterHide", "Closed"));
}

TEST_F(BasePopupTest, OpeningStopsTheScratchLoop) {
    sound().PlayScratchingSound();
    ASSERT_TRUE(sound().scratching());
    // The sound stops within Initialize, without a frame being run, and for a popup that does not
    // cover the scratch area too.
    Open({.covers = false});
    EXPECT_FALSE(sound().scratching());
}

TEST_F(BasePopupTest, AHideOnlyPopupStaysAndShowsAgain) {
    for (bool onlyHide : {false, true}) {
        SCOPED_TRACE(onlyHide);
        RecordingPopup& popup = Open({}, {}, onlyHide);
        const ComponentRef<RecordingPopup> ref(&popup);
        host().RunFor(0.5);
        popup.DisableObject();
        host().RunFor(0.5);
        // The reference is empty exactly when the popup was not hide-only.
        EXPECT_EQ(!ref, !onlyHide);
        if (onlyHide) {
            EXPECT_FALSE(popup.gameObject().activeSelf());
            // The hide ended by switching the object off, and Initialize does not switch it on
            // again, so the caller does so first.
            popup.gameObject().SetActive(true);
            popup.Initialize(factory_->canvas.get(), {}, true);
            EXPECT_TRUE(Listed(popup));
            host().RunFor(0.5);
            EXPECT_NEAR(PanelScaleX(popup), 1, 1e-5);
            EXPECT_TRUE(popup.gameObject().activeSelf());
        }
    }
}

TEST_F(BasePopupTest, OpenedAgainWhileHidingItStaysOpen) {
    RecordingPopup& popup = Open({}, {}, true);
    host().RunFor(0.5);
    popup.DisableObject();
    // A third of the way into the 0.15 second hide, so its routine is still waiting when the popup
    // is opened again.
    host().RunFor(0.05);
    popup.Initialize(factory_->canvas.get(), {}, true);
    // Runs well past the moment the old hide would have ended; had it not been stopped, it would
    // have switched the popup off and taken it off the list.
    host().RunFor(1);
    EXPECT_TRUE(popup.gameObject().activeSelf());
    EXPECT_TRUE(Listed(popup));
    EXPECT_NEAR(PanelScaleX(popup), 1, 1e-5);
}

TEST_F(BasePopupTest, TheCloseButtonRunsTheDismissActionThenCloses) {
    int dismissed = 0;
    // Hide-only, so the same popup and close button survive for the second showing.
    RecordingPopup& popup = Open(
        {}, [&] { ++dismissed; }, true);
    host().RunFor(0.5);
    Press(*popup.closeButton.get());
    EXPECT_EQ(dismissed, 1);
    // The hide starts within the tap, so it can be seen before more time is run.
    EXPECT_TRUE(popup.hiding());
    host().RunFor(0.5);
    EXPECT_FALSE(popup.gameObject().activeSelf());

    // Shown again: the first showing's listeners are gone, so one tap dismisses once.
    popup.gameObject().SetActive(true);
    popup.Initialize(
        factory_->canvas.get(), [&] { ++dismissed; }, true);
    host().RunFor(0.5);
    Press(*popup.closeButton.get());
    // One more than before; a dismiss handler left over from the first showing would make it 3.
    EXPECT_EQ(dismissed, 2);
}

TEST_F(BasePopupTest, TheBackdropDismissesOnlyWhereConfigured) {
    for (bool dismisses : {false, true}) {
        SCOPED_TRACE(dismisses);
        int dismissed = 0;
        HostObject& root = PopupLayout::Root(factory_->gameObject(), "Recording");
        Button& overlay = PopupLayout::Overlay(root);
        HostObject& panel = PopupLayout::Panel(root, {800, 600});
        auto& popup = root.AddComponent<RecordingPopup>();
        // No close button, so a tap on the backdrop is the only way a tap can close this popup.
        PopupLayout::Attach(popup, panel, &overlay, nullptr);
        popup.events = &events_;
        popup.overlayDismissesPopUp = dismisses;
        root.SetActive(true);
        popup.Initialize(
            factory_->canvas.get(), [&] { ++dismissed; }, false);
        const ComponentRef<RecordingPopup> ref(&popup);

        // The backdrop covers the screen and listens only from the end of the opening frame.
        PressBesidePanel();
        // The first tap comes before the handlers are bound, so it does nothing even where the
        // backdrop dismisses. The frame ends in its course, and the second tap finds them.
        EXPECT_EQ(dismissed, 0);
        EXPECT_FALSE(popup.hiding());
        PressBesidePanel();
        EXPECT_EQ(dismissed, dismisses ? 1 : 0);
        EXPECT_EQ(popup.hiding(), dismisses);
        host().RunFor(0.5);
        // Where the backdrop does not dismiss, the popup is still alive after the same time.
        EXPECT_EQ(!ref, dismisses);
    }
}

TEST_F(BasePopupTest, TheBackdropOverhangsTheScreenInCanvasUnits) {
    loop().SetScreenSize({1080, 1920});
    loop().SetCanvasScaleFactor(2);
    RecordingPopup& popup = Open();
    // The backdrop is sized at the end of the opening frame, so one frame has to pass first.
    host().RunFrames(1);
    const Vec2 size = popup.overlay->gameObject().rect().sizeDelta;
    // 1080 / 2 * 1.1 = 594 wide, and below 1920 / 2 * 1.1 = 1056 high.
    EXPECT_FLOAT_EQ(size.x, 1080 / 2 * 1.1f);
    EXPECT_FLOAT_EQ(size.y, 1920 / 2 * 1.1f);
}

// Expected pivot while the panel enters, and which axes grow; an axis marked false must stay at
// full size.
struct AnimationCase {
    AnimationType type;
    Vec2 pivot;
    bool scalesX, scalesY;
};

TEST_F(BasePopupTest, ThePanelEntersAsItsAnimationTypeSays) {
    const AnimationCase cases[] = {
        {AnimationType::Symmetrical, {0.5f, 0.5f}, true, true},
        {AnimationType::LeftRight, {0, 0.5f}, true, false},
        {AnimationType::RightLeft, {1, 0.5f}, true, false},
        {AnimationType::BottomTop, {0.5f, 0}, false, true},
        {AnimationType::TopBottom, {0.5f, 1}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        RecordingPopup& popup = Open({.animation = c.type});
        // Few enough frames that a growing axis is still below 0.99, while a pinned one is already
        // at 1.
        host().RunFrames(3);
        const auto& rect = popup.mainPanel.lock()->rect();
        EXPECT_EQ(rect.pivot, c.pivot);
        EXPECT_EQ(rect.localScale.x < 0.99f, c.scalesX);
        EXPECT_EQ(rect.localScale.y < 0.99f, c.scalesY);
        host().RunFor(0.5);
        EXPECT_NEAR(rect.localScale.x, 1, 1e-5);
        EXPECT_NEAR(rect.localScale.y, 1, 1e-5);
        // Closed and given time to go before the next type is tried, so the cases do not overlap.
        popup.DisableObject();
        host().RunFor(0.5);
    }
}

TEST_F(BasePopupTest, ADelayedButtonWaitsForTheShowAndTheDelay) {
    HostObject& root = PopupLayout::Root(factory_->gameObject(), "Recording");
    HostObject& panel = PopupLayout::Panel(root, {800, 600});
    Button& button = PopupLayout::TextButton(panel, "Go", "Go", {0, 0});
    int taps = 0;
    button.onClick.AddListener([&] { ++taps; });
    auto& popup = root.AddComponent<RecordingPopup>();
    PopupLayout::Attach(popup, panel, nullptr, nullptr);
    popup.events = &events_;
    // Set before DelayEnableButton, which adds up both times when called: 0.5 + 0.25 = 0.75
    // seconds.
    popup.showAnimationTime = 0.5f;
    popup.delayButtonTime = 0.25f;
    root.SetActive(true);
    popup.Initialize(factory_->canvas.get(), {}, false);
    popup.DelayEnableButton(button);

    // The checks at 0.7 and 0.8 seconds lie on either side of the 0.75 second unlock.
    host().RunFor(0.7);
    EXPECT_FALSE(button.interactable);
    Press(button);
    // The listener has been bound since before the popup opened; only the lock keeps the tap from
    // it.
    EXPECT_EQ(taps, 0);
    host().RunFor(0.1);
    EXPECT_TRUE(button.interactable);
    Press(button);
    EXPECT_EQ(taps, 1);
}

TEST_F(BasePopupTest, ClosedTwiceFromCodeTheFirstHideEndsIt) {
    RecordingPopup& popup = Open();
    const ComponentRef<RecordingPopup> ref(&popup);
    host().RunFor(0.5);
    popup.DisableObject();
    // Two frames keep the second close inside the first hide's 0.15 seconds.
    host().RunFrames(2);
    popup.DisableObject();
    host().RunFor(0.5);
    EXPECT_FALSE(ref);
    // Each close runs BeforeHide and CleanUp at once, so they appear twice. The first hide to
    // finish destroys the popup, so AfterHide, Closed and Uncover appear once.
    EXPECT_THAT(Names(),
                ElementsAre("Cover", "BeforeShow", "Opened", "AfterShow", "BeforeHide", "CleanUp",
                            "BeforeHide", "CleanUp", "AfterHide", "Closed", "Uncover"));
    EXPECT_THAT(factory_->activePopups(), IsEmpty());
}

}  // namespace
}  // namespace pw
