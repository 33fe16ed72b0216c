#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/auto_spin_control.h"
#include "cards/feature_played_result.h"
#include "economy/config.h"
#include "economy/currency.h"
#include "host/easing.h"
#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "persistence/protected_values.h"
#include "wheel/rotation_animation.h"
#include "wheel/slot_light.h"
#include "wheel/spin_cell.h"

namespace pw {

// A wheel of reward cells turning under a fixed pointer. The reward of the next spin is drawn
// before the wheel moves and laid onto a cell; the rotation is computed to end with that cell
// under the pointer. The spin button spins once on a tap and switches auto-spin on when held.
// The concrete kind says where spins are counted and where the cooldown lives.
class SpinningWheel : public Component {
  public:
    // The wheel created last, while it lives.
    static SpinningWheel* instance() { return instance_.get(); }
    // Some wheel is turning; feature buttons and other controls refuse input meanwhile.
    static inline bool isWheelSpinning = false;

    // One flag for the whole game; switching it shows on the spin button of `instance()`.
    static bool IsAutoSpin() { return isAutoSpin; }
    static void SetIsAutoSpin(bool on);

    // --- layout, set by the screen builder
    std::weak_ptr<HostObject> cellParent;  // the rotating disc; its children are the cells
    std::weak_ptr<HostObject> spotLightsParent;
    ComponentRef<Button> closeButton;
    ComponentRef<Button> infoButton;
    ComponentRef<Button> spinButton;
    std::string normalSpinSprite = "spin_button";
    std::string autoSpinSprite = "spin_button_auto";
    ComponentRef<Label> buttonText;
    ComponentRef<Button> secondSpinButton;
    ComponentRef<Label> secondButtonText;
    ComponentRef<Label> outsideCooldownTimer;
    ComponentRef<RotationAnimation> indicatorAnimation;
    std::vector<std::string> backgrounds;  // cell pictures, used in turn
    float spinDuration = 6;
    float fullCirclesPerSpin = 6;
    EasingCurve angleCurve{&SpinningWheel::DefaultAngleCurve};
    std::string notificationTitle = "Lucky Spin Available";
    std::string notificationDesc = "Dont wait up.Come and spin the Wheel. For free!";
    float minPressForAutoSpin = 2;
    SpinParams spinParams;  // the wheel's own; Init receives them

    static constexpr float fullCircle = 360;
    // Fast at first, a long slow run-out, and exactly 1 at the end.
    static float DefaultAngleCurve(float t);

    // --- state
    std::vector<SpinCell*> cells;
    std::int32_t nCells = 0;
    float anglePerCell = 0;
    float totalSpinFromCurve = 0;
    std::int32_t currentFocusedIndex = 0;
    FeaturePlayedResult playResult;
    Currency spinCurrency = Currency::Coin;
    std::vector<RewardData> rewards;
    std::vector<SlotLight*> spotLights;
    float spinButtonPressedFor = 0;
    bool isSpinButtonPressed = false;

    // Stores the three, draws the next spin's reward and lays the cells out for it.
    void Init(Currency currency, const SpinParams& params, const std::vector<RewardData>& list);
    // Draws the next reward; false (logged) when there is nothing to draw from.
    bool ChooseRandomReward();
    // Whether a drawn reward waits to be spun.
    bool hasDrawnReward() const { return hasDrawnReward_; }
    // A spin routine runs (rotation, settle, the play, relabelling).
    bool spinInProgress() const { return spinInProgress_; }

    // --- controls, bound to the spin button and called by the card flow
    void OnSpinButtonPressed();
    void OnSpinButtonReleased();
    // Spins when a card is left; without one, auto-spin goes off.
    void Spin();
    // The card flow's next step: another spin while auto-spin is on and cards are left.
    void TryAutoSpin();
    // A spin paid with a rewarded video (and, with `withCurrency`, one unit of the spin
    // currency); the card allowance is not looked at.
    void WatchAdForSpin(bool withCurrency);

    // --- supplied by the concrete kind
    virtual ProtectedLong GetTimer() = 0;
    virtual void SetTimer(std::int64_t seconds) = 0;
    virtual void IncrementSpins(const FeaturePlayedResult& result) = 0;

    // Cards left in the allowance; 0 while the card record is not loaded.
    static std::int32_t AvailableCards();
    // The tier whose slice the wheel shows.
    static std::int32_t CurrentTier();

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Collects the cells and lays them out for the drawn reward.
    void DoStart();
    void DoEnable();
    void DoDisable();

  private:
    FrameRoutine DoSpin();
    FrameRoutine DoSpinAnimation();
    FrameRoutine ArrangeCells();
    void CollectCells();
    void StartSpinRoutine(bool paidWithAd);
    void ShowAutoSpin(bool on);
    void SetButtonText(const std::string& text);
    void LockSecondButton(bool locked);
    void EndSpin();
    void PlayTick(float pitch, float volume);
    void AdSpinCompleted(bool withCurrency);

    // Clears the spin state on every way out of the spin routine, faults and switch-offs too;
    // a spin that already handed over to the next one leaves that one alone.
    struct SpinScope {
        SpinningWheel* wheel;
        std::uint64_t spin;
        ~SpinScope() {
            if (wheel->spinSerial_ == spin) {
                wheel->EndSpin();
            }
        }
    };

    // What the card flow below reaches of the wheel; the wheel's own statics have the same
    // names, so it answers through this member.
    class CardFlowLink final : public AutoSpinControl {
      public:
        explicit CardFlowLink(SpinningWheel* wheel) : wheel_(wheel) {}
        bool IsAutoSpin() const override { return SpinningWheel::IsAutoSpin(); }
        void SetAutoSpin(bool on) override { SpinningWheel::SetIsAutoSpin(on); }
        bool IsWheelSpinning() const override { return SpinningWheel::isWheelSpinning; }
        void TryAutoSpin() override { wheel_->TryAutoSpin(); }

      private:
        SpinningWheel* wheel_;
    };

    static inline ComponentRef<SpinningWheel> instance_;
    static inline bool isAutoSpin = false;

    CardFlowLink cardFlowLink_{this};

    bool hasDrawnReward_ = false;
    bool spinInProgress_ = false;
    std::uint64_t spinSerial_ = 0;  // counts spin routines started
    bool turning_ = false;          // this wheel set isWheelSpinning
    bool cardSpinQueued_ = false;
    std::int32_t adSpinsQueued_ = 0;
    RoutineId arrange_;
};

}  // namespace pw
