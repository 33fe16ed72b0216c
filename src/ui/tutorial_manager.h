#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/service_singleton.h"
#include "host/routine.h"
#include "host/widgets.h"

namespace pw {

// The tutorial's steps, in order; a step's value is its index in the manager's items.
enum class TutorialStep : std::int32_t {
    StepClickCardPreview = 0,
    StepScratchWinning = 1,
    StepScratchMyNumbers = 2,
    StepShowWinningNumbers = 3,
    StepClickVictoryButton = 4,
    StepClickNextCard = 5,
    StepInvalid = 6,
};

// A marker on the element a step points at.
class TutorialFocusPoint : public Component {
  public:
    TutorialStep step = TutorialStep::StepInvalid;
};

// One step's overlay: a touch blocker while it builds up, the mask over its focus point and the
// explanation; it waits until the step is reported done.
class TutorialItem : public Component {
  public:
    static constexpr double kLookAgainSeconds = 0.1;

    TutorialStep step = TutorialStep::StepInvalid;
    float delay = 0;
    std::weak_ptr<HostObject> mask;
    ComponentRef<Label> explanation;
    std::weak_ptr<HostObject> noTouch;

    void ShowTutorial(std::function<bool()> isCompleted, std::function<void()> onCompleted);
    void CompleteStep(TutorialStep reference);
    void Deactivate();
    // A step shown again right after it closed stays on.
    void CancelDeactivate();
    // Whether the overlay is up and waiting for the step to be done.
    bool waiting() const { return waiting_; }

  private:
    FrameRoutine Show();
    FrameRoutine SwitchOffLater();

    std::function<bool()> isCompleted_;
    std::function<void()> onCompleted_;
    bool waiting_ = false;
    RoutineId switchOff_;
};

// Plays the steps of a first session one after the other and keeps the index of the next one
// in the save, so a tutorial continues where it stopped and never repeats a step.
class TutorialManager : public ServiceSingleton<TutorialManager> {
  public:
    std::vector<ComponentRef<TutorialItem>> items;
    bool isEnabled = true;
    bool isStepCompleted = false;

    bool IsPlaying() const;
    bool IsCompleted() const { return !IsPlaying() || isStepCompleted; }
    std::int32_t GetCurrentStep() const;
    void CompleteStep(TutorialStep referenceStep);
    void ResetStep() { isStepCompleted = false; }
    // The step being shown; none when the tutorial is over.
    TutorialItem* currentItem() const;

  protected:
    void OnCreated() override {}
    void Start() override;

  private:
    FrameRoutine Begin();
    void PlayStep(std::int32_t k);
    FrameRoutine ShowStep(std::int32_t k);
    void OnStepDone(std::int32_t k);

    std::int32_t playing_ = -1;
};

}  // namespace pw
