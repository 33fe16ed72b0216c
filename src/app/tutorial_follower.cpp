#include "app/tutorial_follower.h"

#include <nlohmann/json.hpp>

#include "app/headless_player.h"
#include "core/timer_utility.h"
#include "host/screen_space.h"
#include "ui/tutorial_manager.h"

namespace pw::app {
namespace {

// A step that has looked for its target this long waits for the game to bring it (a popup
// after the next spin); meanwhile the player plays on.
constexpr double kSearchGraceSeconds = 1.0;

}  // namespace

bool TutorialFollower::Holds() {
    TutorialManager* manager = TutorialManager::instance();
    if (manager == nullptr || !manager->IsPlaying()) {
        return false;
    }
    TutorialItem* item = manager->currentItem();
    const std::int32_t step = manager->GetCurrentStep();
    if (step != heldStep_) {
        heldStep_ = step;
        heldSince_ = host_.now();
    }
    if (item == nullptr || !item->searching()) {
        searchingStep_ = -1;
        return true;
    }
    if (searchingStep_ != step) {
        searchingStep_ = step;
        searchingSince_ = host_.now();
    }
    return host_.now() - searchingSince_ < kSearchGraceSeconds;
}

double TutorialFollower::heldFor() const {
    return host_.now() - heldSince_;
}

bool TutorialFollower::Act() {
    TutorialManager* manager = TutorialManager::instance();
    TutorialItem* item = manager != nullptr ? manager->currentItem() : nullptr;
    if (item == nullptr || !item->waiting()) {
        return false;
    }
    if (Button* next = item->continueButton.get()) {
        if (!host_.CanPress(next->gameObject())) {
            return false;
        }
        lastTap_ = next->gameObject().name();
        host_.Click(next->gameObject());
        host_.RunFrames(1);
        return true;
    }
    // A tap in the middle of the cut-out reaches what lies under it, if anything takes it.
    for (const auto& point : item->focus()) {
        if (!point) {
            continue;
        }
        const Vec2 at = ScreenPosition(point->gameObject());
        HostObject* receiver = PointerReceiverAt(host_.loop(), at);
        if (receiver == nullptr) {
            continue;  // nothing to tap: the step ends by itself (the wheel landing)
        }
        if (auto* button = receiver->GetComponent<Button>();
            button != nullptr && !button->interactable) {
            return false;  // still locked while it appears
        }
        lastTap_ = receiver->name();
        host_.ClickAt(at);
        host_.RunFrames(1);
        return true;
    }
    return false;
}

void TutorialFollower::Report() {
    TutorialManager* manager = TutorialManager::instance();
    if (manager == nullptr || !manager->isEnabled) {
        return;
    }
    const std::int32_t step = manager->GetCurrentStep();
    if (reported_ < 0) {
        reported_ = step;
        if (manager->IsPlaying()) {
            Emit({{"event", "tutorial"}, {"from", step}});
        } else {
            finishedReported_ = true;
        }
    }
    while (reported_ < step) {
        const auto done = static_cast<TutorialStep>(reported_);
        nlohmann::ordered_json line{
            {"event", "tutorial"}, {"step", reported_}, {"name", TutorialStepName(done)}};
        line["tapped"] =
            lastTap_.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(lastTap_);
        line["time"] = TimerUtility::CurrentTime().ToIso8601Short();
        Emit(line);
        lastTap_.clear();
        ++reported_;
    }
    if (!manager->IsPlaying() && !finishedReported_) {
        finishedReported_ = true;
        Emit({{"event", "tutorial"}, {"finished", true}, {"steps", step}});
    }
}

}  // namespace pw::app
