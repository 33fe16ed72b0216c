#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/easing.h"
#include "host/widgets.h"

namespace pw {

// A stack of coins that fills from the bottom as a share grows and empties from the top as it
// falls.
class CoinStack : public Component {
  public:
    static inline const Color emptyColor{1, 1, 1, 0};

    std::weak_ptr<HostObject> coinImage;  // the template coin
    std::weak_ptr<HostObject> startTr;    // where the lowest coin sits
    std::int32_t nCoins = 20;
    std::int32_t speed = 3;
    std::vector<ComponentRef<Image>> coins;
    bool isLoaded = false;
    float currentPercent = 0;

    void Fill(float finalPercent);

  protected:
    void Start() override;

  private:
    FrameRoutine Build();
    FrameRoutine FillRoutine(std::int32_t from, std::int32_t to);
    // Waits a frame after a coin whose index is a multiple of the speed.
    bool PauseAfter(std::int32_t index) const;
};

enum class TextDisplayOptions : std::int32_t { NoText = 0, MinOutOfMax = 1, Percentage = 2 };

// A bar between a minimum and a maximum, with its value as a text.
class ProgressBar : public Component {
  public:
    ComponentRef<Image> Background;
    std::int32_t minValue = 0;
    std::int32_t maxValue = 500;
    std::int32_t currentValue = 0;
    ComponentRef<Label> progressText;
    TextDisplayOptions textDisplayOptions = TextDisplayOptions::NoText;
    EasingCurve progressCurve;
    float ProgressIncreaseAnimTime = 0.2f;

    void SetValueMin(std::int32_t value);
    void SetValueMax(std::int32_t value);
    void SetValueCurrent(std::int32_t value, bool withAnim);
    void SetMaxValue() { SetValueCurrent(maxValue, true); }
    float FillAmount() const;
    bool IsAnimRunning() const { return running_; }

  protected:
    void Awake() override;
    void OnDisable() override;

  private:
    void UpdateVisual(bool withAnim);
    void UpdateText(float value);
    FrameRoutine Transition(float target);
    float Share() const;

    bool running_ = false;
    RoutineId transition_;
};

// A bar with highlights that light up (and burst) when it is full.
class SimpleProgressBar : public Component {
  public:
    ComponentRef<Image> fillProgress;
    std::vector<std::weak_ptr<HostObject>> highlights;

    void SetAmount(float amount);
    float GetAmount() const;
    void ShowHighlight();
    void HideHighlight();
};

// A row of images filled up to the one under the finger while it is pressed on them.
class UIMultiFill : public Component, public PointerTarget {
  public:
    std::vector<ComponentRef<Image>> fillImages;
    bool followPointer = false;
    std::int32_t globalFillAmount = 0;

    void OnPointerDown() override;
    void OnPointerUp() override;

  protected:
    void Update() override;
};

// The vault and wallet amounts of the backend, read once a second while shown.
class UI_ShowPremiumCurrencyAmounts : public Component {
  public:
    ComponentRef<Label> vaultAmount;
    ComponentRef<Label> walletAmount;

  protected:
    void OnEnable() override;

  private:
    FrameRoutine Refresh();
};

}  // namespace pw
