/*
 * Both directions fill in a Side and hand it to Slide, which starts the wheels, the outgoing title
 * and the tints together and leaves the incoming title and arrow to SecondHalf. Every routine is
 * kept in `running_`, including those SecondHalf adds later, so the next slide can cancel them
 * all.
 */
#include "wheel/spin_transition.h"

#include "core/animation_curve_holder.h"
#include "host/tween.h"

namespace pw {
namespace {

EasingCurve Bounce() {
    return AnimationCurveHolder::GetCurve(CurveTemplates::SlightBounce);
}

}  // namespace

void SpinTransition::MoveToSuper() {
    Slide({luckySpin, leftPosition, superSpin, luckyTitle, luckyPosOut, superTitle, superPosIn,
           superArrow, luckyColor, superColor});
}

void SpinTransition::MoveToLucky() {
    Slide({superSpin, rightPosition, luckySpin, superTitle, superPosOut, luckyTitle, luckyPosIn,
           luckyArrow, superColor, luckyColor});
}

void SpinTransition::Slide(const Side& side) {
    // A new slide replaces one still running; each tween leaves its last value applied.
    for (RoutineId id : running_) {
        StopRoutine(id);
    }
    running_.clear();
    MoveTo(side.outgoingWheel, side.outgoingTarget);
    MoveTo(side.incomingWheel, middlePosition);
    MoveTo(side.outgoingTitle, side.outgoingTitleTarget);
    for (const auto& ref : imagesToFade) {
        if (Image* image = ref.get()) {
            running_.push_back(StartRoutine(
                Tween::Tint(image->gameObject().weak_from_this(), side.from, side.to, duration)));
        }
    }
    // Zeroed at once, so the arrow stays hidden until SecondHalf grows it back.
    if (auto arrow = side.arrow.lock()) {
        arrow->rect().localScale = {0, 0, 1};
    }
    running_.push_back(
        StartRoutine(SecondHalf(side.incomingTitle, side.incomingTitleTarget, side.arrow)));
}

void SpinTransition::MoveTo(const std::weak_ptr<HostObject>& target,
                            const std::weak_ptr<HostObject>& to) {
    running_.push_back(StartRoutine(Tween::MoveOnto(target, to, duration, Bounce())));
}

FrameRoutine SpinTransition::SecondHalf(std::weak_ptr<HostObject> title,
                                        std::weak_ptr<HostObject> titleTarget,
                                        std::weak_ptr<HostObject> arrow) {
    // With the default 0.6 the wait is 0.3 s and the tweens after it take the full 0.6, so a slide
    // ends after about 0.9 s.
    co_await Seconds{duration * 0.5f};
    MoveTo(title, titleTarget);
    if (arrow.lock()) {
        running_.push_back(
            StartRoutine(Tween::Scale(arrow, {0, 0, 1}, {1, 1, 1}, duration, Bounce())));
    }
}

}  // namespace pw
