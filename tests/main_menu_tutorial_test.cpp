// The first session's tutorial over the real main menu, followed as a person's finger would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime_scene_manager.h"
#include "host/screen_space.h"
#include "main_menu_fixture.h"
#include "persistence/save_manager.h"
#include "testing/host_fixture.h"
#include "ui/popup_factory.h"
#include "ui/tutorial_manager.h"
#include "ui/victory_popup_behaviour.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw {
namespace {

// Plays the first session's tutorial on the main menu by waiting for each overlay, checking what
// can be pressed, then clicking it. UntilWaiting gates each click, because an overlay can be
// current while it is still searching for its target. The tutorial manager, wheel and popup
// factory are reached through their singletons, so the menu must be started before a helper is
// used.
class MainMenuTutorialTest : public testing::MainMenuFixture {
  protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        // Set before StartMainMenu, so that the menu comes up with the tutorial switched on.
        tutorial_ = true;
        StartMainMenu("main menu tutorial test, not a secret");
    }

    static TutorialManager& Manager() { return *TutorialManager::instance(); }
    static std::int32_t Step() { return Manager().GetCurrentStep(); }
    // Runs until the step's overlay waits for the player.
    bool UntilWaiting(TutorialStep step) {
        return host().RunUntil(
            [step] {
                // The current item can be null, so it is checked before its step is read.
                TutorialItem* item = Manager().currentItem();
                return item != nullptr && item->step == step && item->waiting();
            },
            30);
    }
    static std::string Describe() {
        TutorialItem* item = Manager().currentItem();
        std::string out = "step " + std::to_string(Step());
        if (item != nullptr) {
            out += std::string(" item ") + std::string(TutorialStepName(item->step)) +
                   (item->searching() ? " searching" : "") + (item->waiting() ? " waiting" : "");
        }
        out += ", popups " + std::to_string(PopupFactory::instance()->activePopups().size());
        return out;
    }
    // Returns the first open victory popup, or null when none is open; the test relies on both
    // answers, before and after the win is collected.
    VictoryPopupBehaviour* OpenVictory() const {
        for (BasePopup* p : PopupFactory::instance()->activePopups()) {
            if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(p)) {
                return v;
            }
        }
        return nullptr;
    }
};

TEST_F(MainMenuTutorialTest, EachStepIsDoneByWhatItPointsAtAndOnlyThatCanBePressed) {
    SpinningWheel* wheel = SpinningWheel::instance();
    HostObject& spin = wheel->spinButton->gameObject();
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepClickCardPreview)) << Describe();
    EXPECT_TRUE(host().CanPress(spin));
    // The bar of feature buttons lies under the dark overlay.
    std::vector<std::string> pressable;
    for (Button* b : loop().Find("Canvas")->GetComponentsInChildren<Button>()) {
        if (host().CanPress(b->gameObject())) {
            pressable.push_back(b->gameObject().name());
        }
    }
    // Comparing the whole list fails both when a second button is reachable and when the spin
    // button is not.
    EXPECT_EQ(pressable, std::vector<std::string>{"SpinButton"});

    host().Click(spin);
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepScratchWinning)) << Describe();
    // This step waits while the wheel still turns, and no click follows: the tutorial goes on to
    // the next step by itself.
    EXPECT_TRUE(wheel->spinInProgress());
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepScratchMyNumbers)) << Describe();
    VictoryPopupBehaviour* victory = OpenVictory();
    ASSERT_NE(victory, nullptr);
    // The win stays until the tutorial gets to its collect button.
    EXPECT_FALSE(host().CanPress(victory->okAction->gameObject()));
    TutorialItem* item = Manager().currentItem();
    ASSERT_EQ(item->focus().size(), 2u);
    const Vec2 win = ScreenPosition(victory->rewardText->gameObject());
    // The first focus object must lie over the popup's reward text, within one unit on each axis.
    const Vec2 placed = ScreenPosition(item->focus()[0]->gameObject());
    EXPECT_NEAR(placed.x, win.x, 1);
    EXPECT_NEAR(placed.y, win.y, 1);
    host().Click(item->continueButton->gameObject());
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepShowWinningNumbers)) << Describe();
    // The item is fetched again because each step can have its own, with its own continue button.
    host().Click(Manager().currentItem()->continueButton->gameObject());
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepClickVictoryButton)) << Describe();
    EXPECT_TRUE(host().CanPress(victory->okAction->gameObject()));
    host().Click(victory->okAction->gameObject());
    ASSERT_TRUE(UntilWaiting(TutorialStep::StepClickNextCard)) << Describe();
    // Looked up afresh instead of through victory, which may be gone once its button was clicked.
    EXPECT_EQ(OpenVictory(), nullptr);
    host().Click(spin);
    ASSERT_TRUE(host().RunUntil([] { return !Manager().IsPlaying(); }, 10)) << Describe();
    // The six steps count from 0 to 5, so a finished tutorial stands at 6.
    EXPECT_EQ(Step(), 6);
    host().RunFor(2);
    EXPECT_FALSE(Manager().items.back()->gameObject().activeSelf());
}

}  // namespace
}  // namespace pw
