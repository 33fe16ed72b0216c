#include "ui/tutorial_manager.h"

#include <gtest/gtest.h>

#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class TutorialTest : public testing::ShellFixture {
  protected:
    static constexpr int kSteps = 3;

    // The manager with one item per step; focus points for the steps listed.
    TutorialManager& Build(std::vector<TutorialStep> points, bool enabled = true) {
        HostObject& object = loop().CreateObject("TutorialManager");
        object.SetActive(false);
        auto& manager = object.AddComponent<TutorialManager>();
        manager.isEnabled = enabled;
        for (int i = 0; i < kSteps; ++i) {
            HostObject& itemObject = loop().CreateObject("Item" + std::to_string(i), &object);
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
        for (TutorialStep step : points) {
            AddFocusPoint(step);
        }
        object.SetActive(true);
        return manager;
    }
    void AddFocusPoint(TutorialStep step) {
        loop().CreateObject("Focus").AddComponent<TutorialFocusPoint>().step = step;
    }
    static bool MaskShown(const TutorialManager& manager, int i) {
        return manager.items[static_cast<std::size_t>(i)]->mask.lock()->activeInHierarchy();
    }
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
    EXPECT_EQ(SavedStep(), 1);
    host().RunFor(2);
    EXPECT_FALSE(manager.items[0]->gameObject().activeSelf());
    EXPECT_TRUE(MaskShown(manager, 1));

    manager.CompleteStep(TutorialStep::StepScratchWinning);
    host().RunFor(2);
    manager.CompleteStep(TutorialStep::StepScratchMyNumbers);
    host().RunFor(2);
    EXPECT_EQ(SavedStep(), 3);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_EQ(manager.currentItem(), nullptr);
}

TEST_F(TutorialTest, ASavedStepContinuesWhereItStoppedAndAFinishedOneShowsNothing) {
    for (int saved : {1, kSteps}) {
        SCOPED_TRACE(saved);
        Restart();
        SaveObject save = SaveObject::CreateNew();
        save.playerProfile.tutorialStep = saved;
        LoadShell(save);
        TutorialManager& manager =
            Build({TutorialStep::StepClickCardPreview, TutorialStep::StepScratchWinning});
        host().RunFor(2);
        EXPECT_FALSE(MaskShown(manager, 0));
        EXPECT_EQ(MaskShown(manager, 1), saved == 1);
        EXPECT_EQ(manager.IsPlaying(), saved < kSteps);
    }
}

TEST_F(TutorialTest, DisabledShowsNothing) {
    LoadShell();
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
    AddFocusPoint(TutorialStep::StepClickCardPreview);
    host().RunFor(1);
    EXPECT_TRUE(MaskShown(manager, 0));
}

}  // namespace
}  // namespace pw
