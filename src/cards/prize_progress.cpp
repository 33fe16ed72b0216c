/*
 * Moves a bonus meter up one position for each rewarded ad watched to its end. Start fills the
 * labels and resets the meter once the UI wait is over; WatchAd then passes StepUp as the
 * completion action. All display follows currentIndex, which runs from 0 to the last position and
 * is kept in memory only.
 */
#include "cards/prize_progress.h"

#include <string>

#include "cards/ui_need_logic.h"

#include "cards/rewarded_ads.h"
#include "host/tween.h"

namespace pw {

void PrizeProgress::Start() {
    StartRoutine(StartWhenReady());
}

FrameRoutine PrizeProgress::StartWhenReady() {
    // The meter reads nothing of the game's state: its gate, or one frame for the layout.
    co_await UiNeedLogic::Wait(*this);
    // Labels grow by five per position: index 0 reads "0%" and index 3 reads "+15%".
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (Label* label = positions[i].percentText.get()) {
            label->text = i == 0 ? "0%" : "+" + std::to_string(5 * i) + "%";
        }
    }
    ResetMeter();
}

void PrizeProgress::ResetMeter() {
    currentIndex = 0;
    ShowWatchText();
    SetButton(true);
    for (const ProgressPosition& position : positions) {
        if (auto effect = position.explosion.lock()) {
            Tween::SetAlpha(*effect, 0);
        }
    }
}

void PrizeProgress::ShowWatchText() {
    if (Label* label = buttonText.get()) {
        label->text = "Watch " + std::to_string(currentIndex + 1) + "/" + std::to_string(kSteps) +
                      " <sprite index=2>";
    }
}

void PrizeProgress::SetButton(bool enabled) {
    if (Button* button = watchButton.get()) {
        button->interactable = enabled;
        Tween::SetAlpha(button->gameObject(), enabled ? 1.0f : 0.5f);
    }
}

void PrizeProgress::WatchAd() {
    RewardedAds::Current().WatchRewardedAdWithAction("bonus_progress",
                                                     [self = ComponentRef<PrizeProgress>(this)] {
                                                         if (PrizeProgress* meter = self.get()) {
                                                             meter->StepUp();
                                                         }
                                                     },
                                                     {});
}

// At the last position, or with no positions, this returns without any change. Otherwise the old
// highlight fades out while the next fades in.
void PrizeProgress::StepUp() {
    const auto next = static_cast<std::size_t>(currentIndex) + 1;
    if (next >= positions.size()) {
        return;
    }
    if (auto effect = positions[static_cast<std::size_t>(currentIndex)].explosion.lock()) {
        StartRoutine(Tween::Fade(effect, 1, 0, 0.2f));
    }
    if (auto effect = positions[next].explosion.lock()) {
        StartRoutine(Tween::Fade(effect, 0, 1, 0.4f));
    }
    ++currentIndex;
    ShowWatchText();
    // With four positions, the step from 2 to 3 has just written "Watch 4/3", so the closing text
    // must be set after ShowWatchText.
    if (next + 1 == positions.size()) {
        if (Label* label = buttonText.get()) {
            label->text = "Come back soon!";
        }
        SetButton(false);
    }
}

}  // namespace pw
