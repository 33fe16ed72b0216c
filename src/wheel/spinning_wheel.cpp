#include "wheel/spinning_wheel.h"

#include <cmath>
#include <exception>
#include <functional>

#include "cards/reward_generator.h"
#include "cards/rewarded_ads.h"
#include "core/global_callbacks.h"
#include "host/log.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/tracking_service.h"
#include "ui/sound_manager.h"

namespace pw {
namespace {

constexpr float kSettleSeconds = 0.5f;
constexpr float kAfterPlaySeconds = 0.5f;
constexpr float kTickVolume = 0.7f;
constexpr float kLastTickVolume = 0.8f;
constexpr float kTickPitchStep = 0.01f;
constexpr Color kLockedTint{1, 1, 1, 0.5f};

}  // namespace

float SpinningWheel::DefaultAngleCurve(float t) {
    // Cubic ease-out: at 60 frames a second the first frames move less than a cell of 16, so
    // the tick follows every cell.
    const float u = 1 - t;
    return 1 - u * u * u;
}

void SpinningWheel::SetIsAutoSpin(bool on) {
    isAutoSpin = on;
    if (SpinningWheel* wheel = instance()) {
        wheel->ShowAutoSpin(on);
    }
}

std::int32_t SpinningWheel::AvailableCards() {
    BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    return basic != nullptr && basic->isLoaded() ? basic->GetAvailable() : 0;
}

std::int32_t SpinningWheel::CurrentTier() {
    BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    return basic != nullptr ? basic->GetTier() : 0;
}

void SpinningWheel::Awake() {
    instance_ = ComponentRef<SpinningWheel>(this);
    SetUpdateEnabled(false);
    // The card flow sits below the wheel and reaches it through this link.
    AutoSpinControl::Attach(&cardFlowLink_);
}

void SpinningWheel::OnEnable() {
    DoEnable();
}

void SpinningWheel::OnDisable() {
    DoDisable();
}

void SpinningWheel::OnDestroy() {
    EndSpin();
    if (instance_.address() == this) {
        AutoSpinControl::Detach(&cardFlowLink_);
    }
}

void SpinningWheel::Init(Currency currency, const SpinParams& params,
                         const std::vector<RewardData>& list) {
    spinCurrency = currency;
    spinParams = params;
    rewards = list;
    if (ChooseRandomReward()) {
        DoStart();
    }
}

bool SpinningWheel::ChooseRandomReward() {
    hasDrawnReward_ = false;
    RewardGenerator* generator = RewardGenerator::instance();
    if (generator == nullptr) {
        Log::Error("SpinningWheel: no reward generator to draw the next spin from");
        return false;
    }
    try {
        playResult = generator->GetSpinRewardIndex(Currency::LuckySpin, true);
    } catch (const std::exception& e) {
        Log::Error(std::string("SpinningWheel: the next spin cannot be drawn: ") + e.what());
        return false;
    }
    if (playResult.rewardIndex < 0 || playResult.rewardIndex >= RewardGenerator::prizesPerTier) {
        Log::Error("SpinningWheel: the drawn reward " + std::to_string(playResult.rewardIndex) +
                   " lies outside the tier's slice");
        return false;
    }
    hasDrawnReward_ = true;
    return true;
}

void SpinningWheel::CollectCells() {
    cells.clear();
    if (auto parent = cellParent.lock()) {
        for (const auto& child : parent->children()) {
            if (auto* cell = child->GetComponent<SpinCell>()) {
                cells.push_back(cell);
            }
        }
    }
    nCells = static_cast<std::int32_t>(cells.size());
    anglePerCell = nCells > 0 ? fullCircle / static_cast<float>(nCells) : 0;
}

void SpinningWheel::DoStart() {
    CollectCells();
    totalSpinFromCurve = fullCirclesPerSpin * fullCircle;
    spotLights.clear();
    if (auto lights = spotLightsParent.lock()) {
        spotLights = lights->GetComponentsInChildren<SlotLight>(true);
    }
    if (nCells == 0) {
        return;
    }
    RewardGenerator* generator = RewardGenerator::instance();
    const std::vector<RewardData> tierRewards =
        generator != nullptr ? generator->GetTierRewards(CurrentTier()) : std::vector<RewardData>{};
    if (tierRewards.size() != static_cast<std::size_t>(RewardGenerator::prizesPerTier)) {
        Log::Error("SpinningWheel: tier " + std::to_string(CurrentTier()) +
                   " has no full slice of rewards to show");
        return;
    }
    const std::int32_t slice = RewardGenerator::prizesPerTier;
    const std::int32_t r = playResult.rewardIndex;
    const std::int32_t k = r % nCells;
    // With fewer cells than rewards the wheel shows a window of the slice around the drawn one.
    std::int32_t j = r - k;
    for (std::int32_t i = 0; i < nCells; ++i) {
        SpinCell* cell = cells[static_cast<std::size_t>(i)];
        if (!backgrounds.empty()) {
            cell->SetSprite(backgrounds[static_cast<std::size_t>(i) % backgrounds.size()]);
        }
        const std::int32_t shown = i == k ? r : j;
        cell->SetReward(tierRewards[static_cast<std::size_t>(shown)].item.rewards);
        j = (j + 1) % slice;
        cell->Appear(0.2f + 0.02f * static_cast<float>(i));
    }
}

void SpinningWheel::DoEnable() {
    if (RotationAnimation* pointer = indicatorAnimation.get()) {
        pointer->StopAtEndOfCycle();
    }
    StopRoutine(arrange_);
    arrange_ = StartRoutine(ArrangeCells());
    ShowAutoSpin(isAutoSpin);
}

FrameRoutine SpinningWheel::ArrangeCells() {
    co_await EndOfFrame{};
    currentFocusedIndex = 0;
    // The disc goes back to its start too, so cell 0 is under the pointer again as the index
    // says; otherwise a wheel shown again would land beside the drawn cell.
    if (auto parent = cellParent.lock()) {
        parent->rect().rotationZ = 0;
    }
    CollectCells();
    for (std::int32_t i = 0; i < nCells; ++i) {
        cells[static_cast<std::size_t>(i)]->gameObject().rect().rotationZ =
            -(anglePerCell * static_cast<float>(i));
        co_await EndOfFrame{};
    }
}

void SpinningWheel::DoDisable() {
    arrange_ = {};
    for (SpinCell* cell : cells) {
        cell->gameObject().rect().rotationZ = 0;
    }
    if (isSpinButtonPressed) {
        // The release will not reach a hidden button.
        isSpinButtonPressed = false;
        spinButtonPressedFor = 0;
    }
    SetUpdateEnabled(false);
    // A spin cut short by the switch-off pays nothing; its draw is spent and the next spin
    // draws afresh.
    cardSpinQueued_ = false;
    adSpinsQueued_ = 0;
    EndSpin();
}

void SpinningWheel::ShowAutoSpin(bool on) {
    if (Button* button = spinButton.get()) {
        if (auto* image = button->GetComponent<Image>()) {
            image->sprite = on ? autoSpinSprite : normalSpinSprite;
        }
    }
    SetButtonText(on ? "AUTO" : (isWheelSpinning ? "Hold to AUTO" : "$PIN"));
}

void SpinningWheel::SetButtonText(const std::string& text) {
    if (Label* label = buttonText.get()) {
        label->text = text;
    }
}

void SpinningWheel::OnSpinButtonPressed() {
    spinButtonPressedFor = 0;
    isSpinButtonPressed = true;
    if (isAutoSpin) {
        SetIsAutoSpin(false);
        return;
    }
    SetUpdateEnabled(true);
}

void SpinningWheel::Update() {
    // The press counter: runs only while the spin button is held.
    if (!isSpinButtonPressed) {
        SetUpdateEnabled(false);
        return;
    }
    spinButtonPressedFor += static_cast<float>(loop().deltaTime());
    if (spinButtonPressedFor >= minPressForAutoSpin) {
        if (!isAutoSpin) {
            SetIsAutoSpin(true);
        }
        SetUpdateEnabled(false);
    }
}

void SpinningWheel::OnSpinButtonReleased() {
    SetUpdateEnabled(false);
    if (!isAutoSpin && spinButtonPressedFor >= minPressForAutoSpin) {
        SetIsAutoSpin(true);
    }
    if (!isWheelSpinning) {
        Spin();
    }
    isSpinButtonPressed = false;
}

void SpinningWheel::Spin() {
    if (AvailableCards() <= 0) {
        SetIsAutoSpin(false);
        return;
    }
    StartSpinRoutine(false);
}

void SpinningWheel::TryAutoSpin() {
    if (!isAutoSpin) {
        return;
    }
    if (AvailableCards() > 0) {
        Spin();
    } else {
        // The cycle ends with the cards; left on, the flag would keep the feature buttons
        // locked through the whole cooldown.
        SetIsAutoSpin(false);
    }
}

void SpinningWheel::WatchAdForSpin(bool withCurrency) {
    ComponentRef<SpinningWheel> self(this);
    RewardedAds::Current().WatchRewardedAdWithAction(
        "lucky_spin",
        [self, withCurrency] {
            if (SpinningWheel* wheel = self.get()) {
                wheel->AdSpinCompleted(withCurrency);
            }
        },
        nullptr);
}

void SpinningWheel::AdSpinCompleted(bool withCurrency) {
    if (withCurrency) {
        if (InventoryManager* inventory = InventoryManager::instance()) {
            inventory->AddCount(spinCurrency, -1, "wheel");
            if (inventory->GetCount(spinCurrency) <= 1) {
                SetTimer(spinParams.refreshTimer);
            }
        }
    }
    StartSpinRoutine(true);
}

void SpinningWheel::StartSpinRoutine(bool paidWithAd) {
    if (spinInProgress_) {
        // The last spin is still paying out and drawing the next reward; this one follows it,
        // so no drawn reward is paid twice.
        if (paidWithAd) {
            ++adSpinsQueued_;
        } else {
            cardSpinQueued_ = true;
        }
        return;
    }
    if (!isActiveAndEnabled()) {
        return;
    }
    if (!hasDrawnReward_) {
        // A spin cut short (or a draw that failed earlier): draw afresh rather than refuse
        // for good.
        Init(spinCurrency, spinParams, rewards);
        if (!hasDrawnReward_) {
            Log::Error("SpinningWheel: no reward is drawn, the spin is refused");
            SetIsAutoSpin(false);
            return;
        }
    }
    StartRoutine(DoSpin());
}

void SpinningWheel::LockSecondButton(bool locked) {
    if (Button* second = secondSpinButton.get()) {
        second->interactable = !locked;
        if (auto* image = second->GetComponent<Image>()) {
            image->color = locked ? kLockedTint : Color{};
        }
    }
}

void SpinningWheel::EndSpin() {
    if (turning_) {
        turning_ = false;
        isWheelSpinning = false;
    }
    if (spinInProgress_) {
        spinInProgress_ = false;
        LockSecondButton(false);
        for (SlotLight* light : spotLights) {
            light->StopAnimate();
        }
    }
}

void SpinningWheel::PlayTick(float pitch, float volume) {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlaySound(SoundType::Ding, pitch, volume);
    }
}

FrameRoutine SpinningWheel::DoSpin() {
    SpinScope scope{this, ++spinSerial_};
    spinInProgress_ = true;
    hasDrawnReward_ = false;  // this draw is spent now
    isWheelSpinning = true;
    turning_ = true;
    if (!isAutoSpin) {
        SetButtonText("HOLD to AUTO");
    }
    IncrementSpins(playResult);
    if (secondSpinButton) {
        LockSecondButton(true);
    }
    if (RotationAnimation* pointer = indicatorAnimation.get()) {
        pointer->Play();
    }
    co_await DoSpinAnimation();

    currentFocusedIndex = nCells > 0 ? playResult.rewardIndex % nCells : 0;
    if (RotationAnimation* pointer = indicatorAnimation.get()) {
        pointer->Stop();
    }
    co_await Seconds{kSettleSeconds};

    isWheelSpinning = false;
    turning_ = false;
    if (!isAutoSpin) {
        SetButtonText("$PIN");
    }
    const FeaturePlayedResult played = playResult;
    GlobalCallbacks::BasicCardPlayedDlg.NotifyAction(played);
    {
        const double first = played.rewardList.empty() ? 0.0 : played.rewardList.front().value;
        // Amounts are read as whole numbers the way integer currencies are.
        TrackingService::Current().TrackWheelSpin("coins", static_cast<std::int32_t>(first + 0.01));
    }
    co_await Seconds{kAfterPlaySeconds};

    Init(spinCurrency, spinParams, rewards);
    EndSpin();
    if (adSpinsQueued_ > 0) {
        --adSpinsQueued_;
        StartSpinRoutine(true);
    } else if (cardSpinQueued_) {
        cardSpinQueued_ = false;
        Spin();
    }
}

FrameRoutine SpinningWheel::DoSpinAnimation() {
    std::shared_ptr<HostObject> disc = cellParent.lock();
    if (!disc || nCells == 0) {
        co_return;
    }
    // An equal angle within one turn: the disc never drifts into angles a float cannot hold.
    const float initialAngle = std::fmod(disc->rect().rotationZ, fullCircle);
    disc->rect().rotationZ = initialAngle;
    const std::int32_t r = playResult.rewardIndex;
    const float totalSpin =
        totalSpinFromCurve + anglePerCell * static_cast<float>(currentFocusedIndex + nCells - r);
    for (SlotLight* light : spotLights) {
        light->StartAnimate();
    }
    float pitch = 1;
    const SpinCell* lastFocusedCell = nullptr;
    // Game time since the spin began: the frame it began in may have been a long idle one,
    // and its length is none of the spin's.
    const double startedAt = loop().time();
    float t = 0;
    const float focusWindow = anglePerCell * 0.5f;
    while (t < spinDuration) {
        disc->rect().rotationZ = initialAngle - totalSpin * angleCurve.Evaluate(t / spinDuration);
        for (SpinCell* cell : cells) {
            if (cell->CheckFocused(focusWindow) && cell != lastFocusedCell) {
                lastFocusedCell = cell;
                PlayTick(pitch, kTickVolume);
                pitch += kTickPitchStep;
            }
        }
        co_await EndOfFrame{};
        t = static_cast<float>(loop().time() - startedAt);
    }
    for (SlotLight* light : spotLights) {
        light->StopAnimate();
    }
    PlayTick(pitch, kLastTickVolume);
}

}  // namespace pw
