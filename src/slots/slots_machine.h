#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cards/feature_played_result.h"
#include "core/refresh_timer.h"
#include "economy/config.h"
#include "economy/currency.h"
#include "host/easing.h"
#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "persistence/protected_values.h"
#include "slots/slots_cell.h"
#include "wheel/slot_light.h"

namespace pw {

// What a spin button pays with. Keep the values stable: the layouts bind them as numbers.
enum class SpinMode : std::int32_t {
    needOnlyCurrency = 0,
    needOnlyAds = 1,
    needCurrencyAndAds = 2,
    needCoins = 3,
};

// A slots machine of vertical reels that all carry the same strip: cell j stands for row j of
// the reward table. The reward is drawn before the reels move; on a win every reel stops on
// the drawn row. The concrete kind says where spins, the refill moment and the jackpot live.
class SlotsMachine : public Component {
  public:
    // --- layout, set by the screen builder
    std::vector<std::weak_ptr<HostObject>> cellParents;  // one per reel, cells as children
    ComponentRef<Button> closeButton;
    ComponentRef<Button> spinButton;
    ComponentRef<Label> buttonText;
    ComponentRef<RefreshTimer> spinsTimer;  // the countdown on buttonText
    ComponentRef<Button> secondSpinButton;
    ComponentRef<Label> secondButtonText;
    std::weak_ptr<HostObject> spotLightParent;
    ComponentRef<Label> jackpotLabel;
    float spinDuration = 10;
    float fullCirclesPerSpin = 6;
    float cellHeight = 200;
    EasingCurve angleCurve{&SlotsMachine::DefaultAngleCurve};

    static float DefaultAngleCurve(float t);
    static constexpr float jackpotCountSeconds = 0.5f;

    // --- state
    std::vector<std::vector<SlotsCell*>> rows;
    std::int32_t nCells = 0;
    float fullCircle = 0;
    std::vector<float> currentOffsets;
    std::vector<std::int32_t> currentFocusedIndexes;
    std::vector<SlotLight*> spotLights;
    FeaturePlayedResult playResult;
    Currency slotsCurrency = Currency::LuckySlots;
    SpinParams slotsParams;
    std::vector<RewardData> rewards;

    void Init(Currency currency, const SpinParams& params, const std::vector<RewardData>& list);
    void DoStart();
    void DoEnable();
    void DoDisable();

    // The spin buttons' handler; `imode` is a SpinMode.
    void Spin(int imode);
    void WatchAdForSpin(bool onCurrency);
    void UpdateSpins();
    static bool IsRewardEmpty(const std::vector<CurrencyValue>& list);

    // --- supplied by the concrete kind
    virtual ProtectedLong GetTimer() = 0;
    virtual void SetTimer(std::int64_t seconds) = 0;
    virtual void IncrementSpins(const FeaturePlayedResult& result) = 0;
    virtual std::int32_t GetJackpot() = 0;
    virtual void IncreaseJackpot() = 0;
    virtual void UpdateJackpot(std::int32_t difference) = 0;

    // From the start of a spin until its finish.
    bool spinning() const { return spinning_; }
    bool buttonsOn() const { return buttonsOn_; }
    bool started() const { return started_; }
    // The last spin that finished: where each reel stopped and the items it collected.
    const std::vector<std::int32_t>& lastTargets() const { return targets_; }
    std::int32_t lastCollected() const { return collected_; }
    // The cell on the pay line of every reel.
    std::vector<SlotsCell*> CellsOnPayLine() const;

  protected:
    void OnDisable() override;
    static void RequestSave();

    bool started_ = false;

  private:
    // The steps of a spin that pay; each runs once, also when the spin is cut short.
    struct Settlement {
        bool jackpot = false;
        bool collected = false;
        bool credited = false;
    };

    bool DrawReward();
    void StartSpin();
    FrameRoutine DoSpin();
    FrameRoutine ReelAnimation(std::int32_t reel, std::int32_t target, bool diminishing);
    FrameRoutine CountJackpot(std::int32_t from, std::int32_t to);
    FrameRoutine ArrangeCells();
    FrameRoutine UpdateSpinsAtEndOfFrame();
    void ChooseTargets(const std::vector<CurrencyValue>& rewardList);
    void SettleJackpot();
    void SettleCollection();
    void SettleCredit(const std::vector<CurrencyValue>& rewardList);
    void Finish();
    void SetButtons(bool on);
    void PlaceReel(std::size_t reel, float offset);
    float Wrap(float offset) const;
    void RefillSpins();
    void AdSpinCompleted(bool onCurrency);
    void PayLastSpinTimer(std::int32_t countBefore);

    bool spinning_ = false;
    bool buttonsOn_ = false;
    bool hasDraw_ = false;
    std::vector<bool> reelRunning_;
    std::vector<std::int32_t> targets_;
    std::int32_t collected_ = 0;
    Settlement settled_;
    RoutineId spin_;
    RoutineId arrange_;
    RoutineId spins_;
    RoutineId jackpotCount_;
};

}  // namespace pw
