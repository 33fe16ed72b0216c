/*
 * Runs the tutorial through simulated frames and checks which step is shown, which presses get
 * through and what is saved. The first fixture puts a bare manager together by hand, with just a
 * mask and a touch blocker per item, to test step order and saving. The second has
 * BuildTutorialOverlay make the overlay above real buttons, to test presses, cut-outs and the
 * hand. In both, the shell is loaded before the manager is built, and time has to run before a
 * step shows.
 */
#include "ui/tutorial_manager.h"

#include <gtest/gtest.h>

#include "host/screen_space.h"
#include "ui/shell_test_fixture.h"
#include "ui/tutorial_layout.h"

namespace pw {
namespace {

class TutorialTest : public testing::ShellFixture {
  protected:
    // Only steps 0 to 2 get an item, so the tutorial is over once the saved index reaches 3.
    static constexpr int kSteps = 3;

    // The manager with one item per step; focus points for the steps listed.
    TutorialManager& Build(std::vector<TutorialStep> points, bool enabled = true) {
        HostObject& object = loop().CreateObject("TutorialManager");
        // Off while it is put together, so the manager starts at SetActive(true) below, with its
        // flag, items and focus points already in place.
        object.SetActive(false);
        auto& manager = object.AddComponent<TutorialManager>();
        manager.isEnabled = enabled;
        for (int i = 0; i < kSteps; ++i) {
            HostObject& itemObject = loop().CreateObject("Item" + std::to_string(i), &object);
            // Items start off as well, so an active one later means that the manager played it.
            itemObject.SetActive(false);
            auto& item = itemObject.AddComponent<TutorialItem>();
            item.step = static_cast<TutorialStep>(i);
            HostObject& mask = loop().CreateObject("Mask", &itemObject);
            mask.SetActive(false);
            item.mask = mask.weak_from_this();
            HostObject& block = loop().CreateObject("NoTouch", &itemObject);
            block.SetActive(false);
            item.noTouch = block.weak_from_this();
            manager.items.emplace_back(&item);
        }
        // A step missing from the list has no focus point, so its item keeps searching when its
        // turn comes.
        for (TutorialStep step : points) {
            AddFocusPoint(step);
        }
        object.SetActive(true);
        return manager;
    }
    void AddFocusPoint(TutorialStep step) {
        loop().CreateObject("Focus").AddComponent<TutorialFocusPoint>().step = step;
    }
    // Asks for activeInHierarchy, so the mask, its item and the manager must all be on; a mask
    // left on inside an inactive item counts as hidden. The item must exist and its mask be alive,
    // as neither is checked.
    static bool MaskShown(const TutorialManager& manager, int i) {
        return manager.items[static_cast<std::size_t>(i)]->mask.lock()->activeInHierarchy();
    }
    // The index of the next step, not of the last one done: 0 at the start, 1 after step 0.
    static std::int32_t SavedStep() { return Saved().playerProfile.tutorialStep; }
};

TEST_F(TutorialTest, StepsFollowOneAnotherAndTheSavedStepOnlyGrows) {
    LoadShell();
    TutorialManager& manager =
        Build({TutorialStep::StepClickCardPreview, TutorialStep::StepScratchWinning,
               TutorialStep::StepScratchMyNumbers});
    host().RunFor(2);
    ASSERT_TRUE(manager.IsPlaying());
    EXPECT_TRUE(MaskShown(manager, 0));
    EXPECT_TRUE(manager.items[0]->waiting());

    // Another step's report does not advance, but counts as done for the one shown.
    manager.items[0]->CompleteStep(TutorialStep::StepScratchWinning);
    EXPECT_EQ(SavedStep(), 0);
    host().RunFor(2);
    EXPECT_EQ(manager.GetCurrentStep(), 0);
    EXPECT_TRUE(MaskShown(manager, 0));  // shown again: step 0 is still the next one

    manager.items[0]->CompleteStep(TutorialStep::StepClickCardPreview);
    manager.items[0]->CompleteStep(TutorialStep::StepClickCardPreview);  // twice: no skip
    // Both reports came before another frame ran, yet the index goes from 0 to 1, not to 2;
    // otherwise step 1 would be lost.
    EXPECT_EQ(SavedStep(), 1);
    host().RunFor(2);
    EXPECT_FALSE(manager.items[0]->gameObject().activeSelf());
    EXPECT_TRUE(MaskShown(manager, 1));

    // From here the reports go to the manager, which must advance just as it does for a report to
    // the item.
    manager.CompleteStep(TutorialStep::StepScratchWinning);
    host().RunFor(2);
    manager.CompleteStep(TutorialStep::StepScratchMyNumbers);
    host().RunFor(2);
    // The last item has index 2, so a saved 3 points past the end and leaves no current item.
    EXPECT_EQ(SavedStep(), 3);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_EQ(manager.currentItem(), nullptr);
}

TEST_F(TutorialTest, ASavedStepContinuesWhereItStoppedAndAFinishedOneShowsNothing) {
    for (int saved : {1, kSteps}) {
        SCOPED_TRACE(saved);
        // Each pass starts over, because the manager is a singleton and the first pass would leave
        // its own behind.
        Restart();
        SaveObject save = SaveObject::CreateNew();
        save.playerProfile.tutorialStep = saved;
        LoadShell(save);
        TutorialManager& manager =
            Build({TutorialStep::StepClickCardPreview, TutorialStep::StepScratchWinning});
        host().RunFor(2);
        EXPECT_FALSE(MaskShown(manager, 0));
        // With 1 saved, item 1 is shown and the tutorial plays on, as 1 < 3. With 3 saved, both
        // masks stay hidden and it is over.
        EXPECT_EQ(MaskShown(manager, 1), saved == 1);
        EXPECT_EQ(manager.IsPlaying(), saved < kSteps);
    }
}

TEST_F(TutorialTest, DisabledShowsNothing) {
    LoadShell();
    // The focus point for step 0 is there, so only the disabled flag can keep the step from
    // showing.
    TutorialManager& manager = Build({TutorialStep::StepClickCardPreview}, false);
    host().RunFor(2);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_FALSE(manager.items[0]->gameObject().activeSelf());
}

TEST_F(TutorialTest, AStepWaitsForItsFocusPointToAppear) {
    LoadShell();
    TutorialManager& manager = Build({});
    host().RunFor(5);
    EXPECT_FALSE(MaskShown(manager, 0));
    EXPECT_FALSE(manager.items[0]->waiting());
    // The point is added while item 0 is already searching, so the search has to pick up objects
    // created after the step began.
    AddFocusPoint(TutorialStep::StepClickCardPreview);
    host().RunFor(1);
    EXPECT_TRUE(MaskShown(manager, 0));
}

// The overlay as the main menu builds it: a target on the screen, and the steps' own parts.
class TutorialOverlayTest : public testing::ShellFixture {
  protected:
    HostObject& Target(const std::string& name, Vec2 at, TutorialStep step) {
        HostObject& target = loop().CreateObject(name, canvas_);
        target.rect().anchoredPosition = at;
        target.rect().sizeDelta = {200, 100};
        target.AddComponent<Image>();
        target.AddComponent<Button>();
        // Anchors from 0 to 1 with no extra size stretch the point over the whole target, so a
        // cut-out placed over the point shares the target's centre.
        HostObject& point = loop().CreateObject("Focus", &target);
        point.rect().anchorMin = {0, 0};
        point.rect().anchorMax = {1, 1};
        point.rect().sizeDelta = {0, 0};
        point.AddComponent<TutorialFocusPoint>().step = step;
        return target;
    }
    TutorialManager& Overlay(const std::vector<TutorialStepLayout>& steps) {
        return BuildTutorialOverlay(*canvas_, steps);
    }
    // Runs until the current item is the given step's and waits, or gives up at the limit of 10.
    // The item is fetched anew on each check, because it changes between steps and is null once
    // the tutorial is over.
    bool Waiting(TutorialManager& manager, TutorialStep step) {
        return host().RunUntil(
            [&] {
                TutorialItem* item = manager.currentItem();
                return item != nullptr && item->step == step && item->waiting();
            },
            10);
    }
    void SetUp() override {
        ShellFixture::SetUp();
        LoadShell();
        // Target and Overlay both build under this canvas, so it has to exist before a test body
        // runs.
        canvas_ = &loop().CreateObject("Canvas");
        canvas_->rect().sizeDelta = loop().screenSize();
    }
    HostObject* canvas_ = nullptr;
};

TEST_F(TutorialOverlayTest, OnlyTheCutOutLetsPressesThroughAndNothingWhileItBuildsUp) {
    // The two targets are 100 high and centred at -300 and 300, which leaves a gap of 500 between
    // them; a cut-out over one cannot reach the other.
    HostObject& target = Target("Target", {0, -300}, TutorialStep::StepClickCardPreview);
    HostObject& other = Target("Other", {0, 300}, TutorialStep::StepInvalid);
    TutorialManager& manager =
        Overlay({{TutorialStep::StepClickCardPreview, "Tap it", false, false, false, 0.5f}});
    host().RunFor(0.3);  // the blocker is up for the delay and the build-up
    // Even the target is blocked, since the touch blocker also covers the place where the cut-out
    // opens.
    EXPECT_FALSE(host().CanPress(target));
    ASSERT_TRUE(Waiting(manager, TutorialStep::StepClickCardPreview));
    EXPECT_TRUE(host().CanPress(target));
    EXPECT_FALSE(host().CanPress(other));
    // The cut-out lies over the target.
    const ScreenRect hole = ScreenRectOf(*manager.currentItem()->mask.lock());
    // The mask and the target have different parents, so their centres are compared in screen
    // space, not by their anchored positions.
    EXPECT_NEAR(hole.Centre().x, ScreenPosition(target).x, 0.5);
    EXPECT_NEAR(hole.Centre().y, ScreenPosition(target).y, 0.5);
    manager.CompleteStep(TutorialStep::StepClickCardPreview);
    // Two frames fall within the closing; the two seconds further down outlast it.
    host().RunFrames(2);
    // Closing: nothing is tapped through the closing cut-out.
    EXPECT_FALSE(host().CanPress(target));
    host().RunFor(2);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_TRUE(host().CanPress(target));
    EXPECT_TRUE(host().CanPress(other));
}

TEST_F(TutorialOverlayTest, TwoTargetsArePlacedAtRunTimeAndEachGetsItsCutOut) {
    // StepInvalid keeps the targets' own focus points from matching the step, so the item can find
    // only the delayed ones.
    HostObject& first = Target("First", {-300, 0}, TutorialStep::StepInvalid);
    HostObject& second = Target("Second", {300, 200}, TutorialStep::StepInvalid);
    TutorialManager& manager =
        Overlay({{TutorialStep::StepClickCardPreview, "Both", true, true, false, 0}});
    host().RunFor(2);
    // Nothing to show until the two objects are named.
    EXPECT_TRUE(manager.currentItem()->searching());
    EXPECT_TRUE(host().CanPress(first));
    manager.CompleteStep(TutorialStep::StepInvalid);  // a report of no step: not advanced
    ASSERT_TRUE(manager.ActivateSpecialSteps({&first, &second}));
    // IsCompleted() returns true while this flag is set, so a leftover from the report above would
    // make the step count as done before it was shown.
    EXPECT_FALSE(manager.isStepCompleted);
    ASSERT_TRUE(Waiting(manager, TutorialStep::StepClickCardPreview));
    TutorialItem* item = manager.currentItem();
    ASSERT_EQ(item->focus().size(), 2u);
    EXPECT_TRUE(host().CanPress(first));
    EXPECT_TRUE(host().CanPress(second));
    // A cast to a reference throws when the type is wrong, so the test fails here if the layout
    // made a single-target item.
    auto& twice = dynamic_cast<TutorialDoubleItem&>(*item);
    // The second cut-out belongs to the second highlight, in the order given to
    // ActivateSpecialSteps.
    EXPECT_NEAR(ScreenRectOf(*twice.mask2.lock()).Centre().x, ScreenPosition(second).x, 0.5);
    EXPECT_NEAR(ScreenRectOf(*twice.mask2.lock()).Centre().y, ScreenPosition(second).y, 0.5);
    // Its own button ends it.
    host().Click(item->continueButton->gameObject());
    host().RunFor(2);
    EXPECT_FALSE(manager.IsPlaying());
    // The only item has index 0, so a saved 1 is already past the end.
    EXPECT_EQ(Saved().playerProfile.tutorialStep, 1);
}

TEST_F(TutorialOverlayTest, WithoutDelayedPointsSpecialStepsFindNone) {
    TutorialManager& manager =
        Overlay({{TutorialStep::StepClickCardPreview, "One", false, false, false, 0}});
    // This plain step brings no delayed focus points into the scene, so there is nothing to place.
    EXPECT_FALSE(manager.ActivateSpecialSteps({}));
}

TEST_F(TutorialOverlayTest, TheHandStaysForTwoFramesThenATouchRemovesIt) {
    Target("Target", {0, 0}, TutorialStep::StepClickCardPreview);
    TutorialManager& manager =
        Overlay({{TutorialStep::StepClickCardPreview, "Tap", false, false, true, 0}});
    ASSERT_TRUE(Waiting(manager, TutorialStep::StepClickCardPreview));
    HostObject* hand = manager.currentItem()->mask.lock()->Find("Hand");
    ASSERT_NE(hand, nullptr);
    // A weak reference lets the test see the hand go without keeping it alive; the raw pointer
    // must not be used after that.
    const std::weak_ptr<HostObject> weak = hand->weak_from_this();
    // Shown again: the first two frames ignore a finger already down.
    hand->SetActive(false);
    hand->SetActive(true);
    host().TouchDown(0, {10, 10});
    host().RunFrames(1);
    EXPECT_FALSE(weak.expired());
    // One frame with the finger down: the hand is not ready to close, so the touch is ignored.
    EXPECT_FALSE(hand->GetComponent<MovingHand>()->canClose);
    // Four frames in all since the hand was shown, past the two that ignore touches, with the same
    // finger still down.
    host().RunFrames(3);
    host().TouchUp(0);
    host().RunFrames(2);
    // Passes if the object is freed or only marked destroyed while something else still holds it.
    EXPECT_TRUE(weak.expired() || weak.lock()->destroyed());
}

}  // namespace
}  // namespace pw
