/*
 * Widgets that show amounts as pictures or text: a stack of coins, progress bars, a row of images
 * filled by touch, and labels for the premium amounts. The coin stack is built by a routine once
 * saves and tables are loaded, and fills wait for it. The progress bar sends its value changes
 * through UpdateVisual, which either writes the fill at once or starts a transition, with running_
 * telling whether one is under way.
 */
#include "ui/display_widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/screen_space.h"
#include "persistence/save_manager.h"
#include "persistence/wallet_service.h"

namespace pw {
namespace {

constexpr float kCoinStep = 25;

void Paint(const ComponentRef<Image>& coin, Color color) {
    if (Image* image = coin.get()) {
        image->color = color;
    }
}

}  // namespace

// --- CoinStack -------------------------------------------------------------------------------

void CoinStack::Start() {
    StartRoutine(Build());
}

FrameRoutine CoinStack::Build() {
    co_await Until([] {
        auto* csv = CsvLoadingManager::instance();
        return SaveManager::exists() && csv != nullptr && csv->loadingFinished;
    });
    co_await Seconds{0.2};
    // The template is looked up after the waits because it may have gone by then; without it
    // isLoaded stays false and fills keep waiting.
    auto coin = coinImage.lock();
    if (!coin) {
        co_return;
    }
    coin->SetAsLastSibling();
    float y = 0;
    if (auto start = startTr.lock()) {
        y = start->rect().anchoredPosition.y;
    }
    Random& random = loop().random();
    coins.clear();
    for (std::int32_t i = 0; i < nCoins; ++i) {
        // Raised before use, so from a start of 10 the coins sit at 35, 60, 85 and so on.
        y += kCoinStep;
        HostObject& copy = loop().CreateObject(coin->name() + std::to_string(i), &gameObject());
        copy.rect() = coin->rect();
        copy.rect().anchoredPosition = {coin->rect().anchoredPosition.x + random.Range(-4.5f, 4.5f),
                                        y};
        copy.rect().rotationZ = random.Range(-5.1f, 5.1f);
        auto& image = copy.AddComponent<Image>();
        if (const Image* from = coin->GetComponent<Image>()) {
            image.sprite = from->sprite;
        }
        image.raycastTarget = false;
        image.color = emptyColor;
        coins.emplace_back(&image);
    }
    // Set last, since it releases the waiting fills and they need the complete list.
    isLoaded = true;
}

void CoinStack::Fill(float finalPercent) {
    // The cast drops the fraction: 10 coins going from 0.25 to 0.5 give from = 2 and to = 5.
    const auto from = static_cast<std::int32_t>(static_cast<float>(nCoins) * currentPercent);
    const auto to = static_cast<std::int32_t>(static_cast<float>(nCoins) * finalPercent);
    // Stored before the animation runs, so a further Fill starts where this one will end.
    currentPercent = finalPercent;
    StartRoutine(FillRoutine(from, to));
}

bool CoinStack::PauseAfter(std::int32_t index) const {
    if (speed == 0) {
        // Speed 0 pauses only after coin 0, and taking it here keeps 0 out of the modulo below.
        return index == 0;
    }
    if (speed < 0) {
        return true;
    }
    // With speed 3 the pauses fall after coins 0, 3 and 6, so about three coins change per frame.
    return index % speed == 0;
}

FrameRoutine CoinStack::FillRoutine(std::int32_t from, std::int32_t to) {
    co_await Until([this] { return isLoaded; });
    const auto count = static_cast<std::int32_t>(coins.size());
    // Shares outside 0 to 1 would otherwise index past the list.
    from = std::clamp(from, 0, count);
    to = std::clamp(to, 0, count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Puts the stack in its starting state at once, whatever an earlier fill left painted.
        Paint(coins[static_cast<std::size_t>(i)], i < from ? Color{} : emptyColor);
    }
    if (from < to) {
        for (std::int32_t i = from; i < to; ++i) {
            Paint(coins[static_cast<std::size_t>(i)], Color{});
            if (PauseAfter(i)) {
                co_await NextFrame{};
            }
        }
    } else {
        // Empties from the top down: from 5 to 2 clears coins 4, 3 and 2. Equal ends change
        // nothing.
        for (std::int32_t i = from - 1; i >= to; --i) {
            Paint(coins[static_cast<std::size_t>(i)], emptyColor);
            if (PauseAfter(i)) {
                co_await NextFrame{};
            }
        }
    }
}

// --- ProgressBar -----------------------------------------------------------------------------

void ProgressBar::Awake() {
    if (Image* bar = Background.get()) {
        bar->SetFillAmount(0);
    }
    UpdateVisual(false);
}

void ProgressBar::OnDisable() {
    // Otherwise the next UpdateVisual would take the old transition for a running one.
    running_ = false;
}

float ProgressBar::FillAmount() const {
    const Image* bar = Background.get();
    return bar != nullptr ? bar->fillAmount : 0;
}

float ProgressBar::Share() const {
    // Needs maxValue above minValue, which UpdateVisual checks first: 30 in a range of 20 to 60
    // gives 0.25.
    return static_cast<float>(currentValue - minValue) / static_cast<float>(maxValue - minValue);
}

void ProgressBar::SetValueMin(std::int32_t value) {
    minValue = value;
    UpdateVisual(false);
}

void ProgressBar::SetValueMax(std::int32_t value) {
    maxValue = value;
    UpdateVisual(false);
}

void ProgressBar::SetValueCurrent(std::int32_t value, bool withAnim) {
    currentValue = value;
    UpdateVisual(withAnim);
}

void ProgressBar::UpdateVisual(bool withAnim) {
    if (maxValue - minValue <= 0) {
        // An empty or reversed range has no share to show, so the bar and text stay as they are.
        return;
    }
    if (running_) {
        StopRoutine(transition_);
        running_ = false;
        if (Image* bar = Background.get()) {
            bar->SetFillAmount(Share());
        }
    }
    const float target = Share();
    if (isActiveAndEnabled() && withAnim) {
        running_ = true;
        transition_ = StartRoutine(Transition(target));
        return;
    }
    if (Image* bar = Background.get()) {
        bar->SetFillAmount(target);
    }
    UpdateText(target);
}

FrameRoutine ProgressBar::Transition(float target) {
    const float start = FillAmount();
    const float duration = ProgressIncreaseAnimTime;
    float clock = 0;
    // A duration of 0 skips the loop and goes straight to the target.
    while (clock < duration) {
        const float share = progressCurve.Evaluate(clock / duration);
        const float value = start + (target - start) * share;
        if (Image* bar = Background.get()) {
            bar->SetFillAmount(value);
        }
        UpdateText(value);
        co_await NextFrame{};
        clock += static_cast<float>(loop().deltaTime());
    }
    if (Image* bar = Background.get()) {
        // Lands on the exact target even if the curve doesn't end at 1.
        bar->SetFillAmount(target);
    }
    UpdateText(target);
    running_ = false;
}

void ProgressBar::UpdateText(float value) {
    Label* label = progressText.get();
    if (label == nullptr) {
        return;
    }
    switch (textDisplayOptions) {
        case TextDisplayOptions::NoText:
            label->gameObject().SetActive(false);
            return;
        case TextDisplayOptions::Percentage: {
            label->gameObject().SetActive(true);
            // Caps the text at 100 when the value exceeds the maximum; 0.25 reads as 25 %.
            const double percent = std::min(static_cast<double>(value) * 100.0, 100.0);
            label->text = FormatFixed(percent, 0) + " %";
            return;
        }
        case TextDisplayOptions::MinOutOfMax:
            label->gameObject().SetActive(true);
            label->text = FormatNumber(static_cast<double>(value), "G") + " / " +
                          std::to_string(maxValue - minValue);
            return;
    }
}

// --- SimpleProgressBar -----------------------------------------------------------------------

void SimpleProgressBar::SetAmount(float amount) {
    if (Image* fill = fillProgress.get()) {
        fill->SetFillAmount(amount);
    }
}

float SimpleProgressBar::GetAmount() const {
    const Image* fill = fillProgress.get();
    return fill != nullptr ? fill->fillAmount : 0;
}

void SimpleProgressBar::ShowHighlight() {
    for (const auto& weak : highlights) {
        // Highlights that have been destroyed are skipped.
        if (auto highlight = weak.lock()) {
            highlight->SetActive(true);
            if (auto* burst = highlight->GetComponent<ParticleEffect>()) {
                burst->Play();
            }
        }
    }
}

void SimpleProgressBar::HideHighlight() {
    for (const auto& weak : highlights) {
        if (auto highlight = weak.lock()) {
            highlight->SetActive(false);
        }
    }
}

// --- UIMultiFill -----------------------------------------------------------------------------

void UIMultiFill::OnPointerDown() {
    followPointer = true;
    // Update is needed only while the pointer is down.
    SetUpdateEnabled(true);
}

void UIMultiFill::OnPointerUp() {
    followPointer = false;
    SetUpdateEnabled(false);
}

void UIMultiFill::Update() {
    const auto& touches = loop().pointers().touches();
    if (!followPointer || touches.empty()) {
        return;
    }
    const float x = touches.front().position.x;
    globalFillAmount = 0;
    for (std::size_t i = 0; i < fillImages.size(); ++i) {
        Image* image = fillImages[i].get();
        if (image == nullptr) {
            continue;
        }
        const ScreenRect rect = ScreenRectOf(image->gameObject());
        const float width = rect.size.x * ScreenScale(rect).x;
        // An image fills slightly before the pointer reaches its centre: centred at 300 and 100
        // wide on screen, it fills from 290 on.
        if (x >= rect.Centre().x - 0.1f * width) {
            image->SetFillAmount(1);
            // Ends as the number of the last filled image counted from 1, or 0 when none is
            // filled.
            globalFillAmount = std::max(globalFillAmount, static_cast<std::int32_t>(i) + 1);
        } else {
            image->SetFillAmount(0);
            if (i == 0) {
                globalFillAmount = 0;
            }
        }
    }
}

// --- UI_ShowPremiumCurrencyAmounts -----------------------------------------------------------

void UI_ShowPremiumCurrencyAmounts::OnEnable() {
    StartRoutine(Refresh());
}

FrameRoutine UI_ShowPremiumCurrencyAmounts::Refresh() {
    while (true) {
        // Fetched anew on each pass, so a replaced service shows up within about a second.
        const WalletService& wallet = WalletService::Current();
        if (Label* vault = vaultAmount.get()) {
            vault->text = "Vault: " + std::to_string(wallet.VaultAmount());
        }
        if (Label* walletLabel = walletAmount.get()) {
            walletLabel->text = "Wallet: " + std::to_string(wallet.WalletAmount());
        }
        co_await RealSeconds{1};
    }
}

}  // namespace pw
