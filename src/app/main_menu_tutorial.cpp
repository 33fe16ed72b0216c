/*
 * Lays the tutorial's steps over the main menu and ends steps from what the player does there.
 * BuildMainMenuTutorial first puts focus points on the targets it is given, then builds the
 * overlay from the step table, then adds a component to the manager's object that listens for
 * spins and played cards. Taps and landings go through one helper that checks the current step, so
 * they may arrive at any time. The step over the win and the coin counter is placed by a frame
 * routine, because its target appears only with the victory popup.
 */
#include "app/main_menu_tutorial.h"

#include <string>

#include "core/global_callbacks.h"
#include "ui/currency_display.h"
#include "ui/menu_header.h"
#include "ui/popup_factory.h"
#include "ui/tutorial_layout.h"
#include "ui/victory_popup_behaviour.h"
#include "wheel/spinning_wheel.h"

namespace pw::app {
namespace {

// BuildMainMenuTutorial reads this when it builds the overlay; changing it later does not touch a
// menu that already stands.
bool tutorialEnabled = true;

using Step = TutorialStep;

// The steps with their texts; which element ends which step is bound below.
const std::vector<TutorialStepLayout>& Steps() {
    static const std::vector<TutorialStepLayout> steps{
        {Step::StepClickCardPreview, "Tap SPIN to play your first card!", false, false, true, 0},
        {Step::StepScratchWinning, "The wheel stops on what you win.", false, false, false, 0},
        {Step::StepScratchMyNumbers, "Every coin you win lands in your counter.", true, true, false,
         0.3f},
        {Step::StepShowWinningNumbers,
         "Collect coins to reach the next level: its prizes are bigger.", false, true, false, 0},
        {Step::StepClickVictoryButton, "Collect your win!", false, false, true, 0},
        {Step::StepClickNextCard, "Every card is a new chance. Spin again!", false, false, true, 0},
    };
    return steps;
}

// False without a manager or while none of its steps is playing, so callers need no null check of
// their own.
bool IsCurrent(Step step) {
    auto* manager = TutorialManager::instance();
    return manager != nullptr && manager->IsPlaying() &&
           manager->GetCurrentStep() == static_cast<std::int32_t>(step);
}

// Does nothing unless `step` is the one playing, so handlers can report every tap or landing
// without knowing how far the tutorial is.
void Complete(Step step) {
    if (IsCurrent(step)) {
        TutorialManager::instance()->CompleteStep(step);
    }
}

// A focus point stretched over `target`.
TutorialFocusPoint& MarkFocus(HostObject& target, Step step) {
    HostObject& object = target.loop().CreateObject(
        "TutorialFocus" + std::to_string(static_cast<int>(step)), &target);
    // Anchors at the parent's corners with no extra size keep the point as large as the target,
    // also when the target is resized.
    object.rect().anchorMin = {0, 0};
    object.rect().anchorMax = {1, 1};
    object.rect().sizeDelta = {0, 0};
    auto& point = object.AddComponent<TutorialFocusPoint>();
    point.step = step;
    return point;
}

// Looks at the last active popup only: a victory popup that lies under another one, or that is
// already hiding, counts as not shown.
VictoryPopupBehaviour* ShownVictory() {
    auto* factory = PopupFactory::instance();
    if (factory == nullptr) {
        return nullptr;
    }
    const auto open = factory->activePopups();
    auto* victory = open.empty() ? nullptr : dynamic_cast<VictoryPopupBehaviour*>(open.back());
    return victory != nullptr && !victory->hiding() ? victory : nullptr;
}

// The bindings that are not a button's: the wheel's landing ends its step, and the step over
// the win and the coin counter is placed once the victory popup is there.
class MainMenuTutorialSteps : public Component {
  public:
    ComponentRef<CurrencyDisplay> coins;
    ComponentRef<SpinningWheel> wheel;
    // Shown only while the wheel turns: a player who comes back at that step spins first.
    std::weak_ptr<HostObject> turningPoint;

    // The same button plays the first card and the next one, so both steps are tried and the
    // current one is completed. The turning point is looked at afterwards, with the step as the
    // completions left it; a tap that leaves the wheel at rest does not show it.
    void OnSpinTapped() {
        Complete(Step::StepClickCardPreview);
        Complete(Step::StepClickNextCard);
        if (auto point = turningPoint.lock();
            point && wheel && wheel->spinInProgress() && IsCurrent(Step::StepScratchWinning)) {
            point->SetActive(true);
        }
    }

  protected:
    void OnEnable() override {
        GlobalCallbacks::BasicCardPlayedDlg.Register(this, &MainMenuTutorialSteps::OnCardPlayed);
        StartRoutine(PlaceWinAndCounter());
    }
    void OnDisable() override {
        GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &MainMenuTutorialSteps::OnCardPlayed);
    }

  private:
    void OnCardPlayed(FeaturePlayedResult) {
        // The point is hidden after each played card, whatever the step, so it cannot stay over a
        // wheel that has stopped.
        Complete(Step::StepScratchWinning);
        if (auto point = turningPoint.lock()) {
            point->SetActive(false);
        }
    }

    FrameRoutine PlaceWinAndCounter() {
        while (true) {
            // Two things end this wait: a manager that no longer plays, or the win's step being
            // current with its overlay item in place and a victory popup that has a reward text.
            // Without a manager the wait goes on.
            co_await Until([] {
                auto* manager = TutorialManager::instance();
                return (manager != nullptr && !manager->IsPlaying()) ||
                       (IsCurrent(Step::StepScratchMyNumbers) && manager->currentItem() &&
                        manager->currentItem()->step == Step::StepScratchMyNumbers &&
                        ShownVictory() != nullptr && ShownVictory()->rewardText);
            });
            // Tells the two outcomes of the wait apart: when the tutorial has ended there is
            // nothing left to place and the routine finishes.
            if (!IsCurrent(Step::StepScratchMyNumbers)) {
                co_return;
            }
            VictoryPopupBehaviour* victory = ShownVictory();
            // Null when the menu was built without a coin display; the win is still passed on
            // first.
            HostObject* counter = coins ? &coins->currencyText->gameObject() : nullptr;
            TutorialManager::instance()->ActivateSpecialSteps(
                {&victory->rewardText->gameObject(), counter});
            // Without this wait the loop would find its condition still true and place the same
            // step again and again.
            co_await Until([] { return !IsCurrent(Step::StepScratchMyNumbers); });
        }
    }
};

}  // namespace

void SetMainMenuTutorialEnabled(bool enabled) {
    tutorialEnabled = enabled;
}

bool MainMenuTutorialEnabled() {
    return tutorialEnabled;
}

TutorialManager& BuildMainMenuTutorial(HostObject& canvas, const MainMenuTutorialTargets& targets) {
    std::weak_ptr<HostObject> turningPoint;
    if (SpinningWheel* wheel = targets.wheel) {
        if (Button* spin = wheel->spinButton.get()) {
            MarkFocus(spin->gameObject(), Step::StepClickCardPreview);
            MarkFocus(spin->gameObject(), Step::StepClickNextCard);
        }
        if (auto cells = wheel->cellParent.lock()) {
            HostObject& point = MarkFocus(*cells, Step::StepScratchWinning).gameObject();
            // Starts hidden; OnSpinTapped shows it once a spin is in progress and OnCardPlayed
            // hides it again.
            point.SetActive(false);
            turningPoint = point.weak_from_this();
        }
    }
    if (MenuHeader* header = targets.header) {
        if (Image* bar = header->progressBar.get(); bar != nullptr && bar->gameObject().parent()) {
            MarkFocus(*bar->gameObject().parent(), Step::StepShowWinningNumbers).evenUnderPopups =
                true;
        }
    }
    if (PopupFactory* popups = targets.popups) {
        // Each victory popup gets its own point and listener, since whichever of them opens has to
        // end the step.
        for (const auto& victory : popups->allVictoryRefs) {
            if (Button* ok = victory ? victory->okAction.get() : nullptr) {
                MarkFocus(ok->gameObject(), Step::StepClickVictoryButton);
                // The popup drops its click handlers when it closes; a press stays.
                ok->onPointerDown.AddListener([] { Complete(Step::StepClickVictoryButton); });
            }
        }
    }
    TutorialManager& manager = BuildTutorialOverlay(canvas, Steps(), tutorialEnabled);
    auto& steps = manager.gameObject().AddComponent<MainMenuTutorialSteps>();
    steps.coins = targets.coins;
    steps.wheel = targets.wheel;
    steps.turningPoint = turningPoint;
    if (Button* spin = targets.wheel != nullptr ? targets.wheel->spinButton.get() : nullptr) {
        // The button may outlive the component, so the listener holds a reference that it checks
        // at each click instead of a bare pointer.
        const ComponentRef<MainMenuTutorialSteps> ref(&steps);
        spin->onClick.AddListener([ref] {
            if (auto* s = ref.get()) {
                s->OnSpinTapped();
            }
        });
    }
    return manager;
}

}  // namespace pw::app
