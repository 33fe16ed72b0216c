#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/service_singleton.h"
#include "host/frame_loop.h"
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

std::string_view TutorialStepName(TutorialStep step);

// A marker on the element a step points at.
class TutorialFocusPoint : public Component {
  public:
    TutorialStep step = TutorialStep::StepInvalid;
    // A point outside the popups waits until none is open, unless it is meant to be shown
    // over them.
    bool evenUnderPopups = false;
};

// Two focus points that are placed over two objects of the scene when the step that needs
// them comes (the objects exist only then, a popup's parts say).
class TutorialDelayedFocusPoint : public Component {
  public:
    ComponentRef<TutorialFocusPoint> point1;
    ComponentRef<TutorialFocusPoint> point2;

    void Activate(const std::vector<HostObject*>& highlights);
    void Close() {}
};

// The dark overlay of a step: it takes every press but those inside its cut-outs, which reach
// what lies below.
class InvertedMaskImage : public Component, public RaycastFilter {
  public:
    std::vector<std::weak_ptr<HostObject>> masks;

    bool IsRaycastLocationValid(Vec2 screen) const override;
};

// A pointing hand that moves along its waypoints until the player touches the screen.
class MovingHand : public Component {
  public:
    std::weak_ptr<HostObject> handImage;
    std::weak_ptr<HostObject> ripple;
    float speed = 1;  // layout units per second
    float delay = 1;
    float delayBetween = 1;
    std::weak_ptr<HostObject> container;
    std::vector<std::weak_ptr<HostObject>> positionRTs;
    bool canClose = false;

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    FrameRoutine AllowClosing();
    FrameRoutine Move();

    std::vector<Vec2> positions_;
};

// One step's overlay: a touch blocker while it builds up, the dark overlay and decorations,
// the cut-out over its focus point and the explanation; it waits until the step is reported
// done.
class TutorialItem : public Component {
  public:
    static constexpr double kLookAgainSeconds = 0.1;

    std::weak_ptr<HostObject> blingContianer;
    TutorialStep step = TutorialStep::StepInvalid;
    float delay = 0;
    std::weak_ptr<HostObject> mask;
    ComponentRef<Label> explanation;
    std::weak_ptr<HostObject> noTouch;
    // Steps that only explain end with a tap on it.
    ComponentRef<Button> continueButton;

    void ShowTutorial(std::function<bool()> isCompleted, std::function<void()> onCompleted);
    void CompleteStep(TutorialStep reference);
    void Deactivate();
    // A step shown again right after it closed stays on.
    void CancelDeactivate();
    // Whether the overlay is up and waiting for the step to be done.
    bool waiting() const { return waiting_; }
    // Whether it is still looking for its focus points (nothing of it is shown then).
    bool searching() const { return searching_; }
    // The focus points the overlay is shown over.
    const std::vector<ComponentRef<TutorialFocusPoint>>& focus() const { return focus_; }

  protected:
    void Awake() override;
    virtual FrameRoutine Show();
    // Looks for the step's focus points until they are there and keep still.
    FrameRoutine FindSettledPoints();
    // Steps 2 and 3 of the show: the touch blocker, the delay, the overlay fading in.
    FrameRoutine BuildUp();
    FrameRoutine WaitForCompletion(bool keepBlockerOn);
    static void PlaceOver(HostObject& frame, const HostObject& target);
    FrameRoutine FadeIn(std::weak_ptr<HostObject> object, float seconds);
    void ScaleExplanation(float from, float to, float seconds, bool releasing);

    std::vector<ComponentRef<TutorialFocusPoint>> focus_;
    bool searching_ = false;
    // The wait ended because a target can no longer be seen (a popup came over it).
    bool covered_ = false;
    bool Covered() const;

  private:
    FrameRoutine SwitchOffLater();

    std::function<bool()> isCompleted_;
    std::function<void()> onCompleted_;
    bool waiting_ = false;
    RoutineId switchOff_;
};

// A step with two targets: one cut-out over each.
class TutorialDoubleItem : public TutorialItem {
  public:
    std::weak_ptr<HostObject> mask1, mask2;
    std::weak_ptr<HostObject> shade1, shade2;

    void CompleteStep() { TutorialItem::CompleteStep(step); }

  protected:
    FrameRoutine Show() override;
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
    // Places the scene's delayed focus points over the highlights; false when it has none.
    bool ActivateSpecialSteps(const std::vector<HostObject*>& highlights);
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
