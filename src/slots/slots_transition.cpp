/*
 * Slides between the lucky and the super slots by running tweens side by side: machines, titles
 * and minigame move, picture colours blend and an arrow grows. MoveToSuper() and MoveToLucky()
 * first stop what is running, start the first tweens at once and leave the arriving title and
 * arrow to SecondHalf(). Every routine started is noted in running_, so that the next slide can
 * stop it.
 */
#include "slots/slots_transition.h"

#include "core/animation_curve_holder.h"
#include "host/tween.h"

namespace pw {
namespace {

EasingCurve Bounce() {
    return AnimationCurveHolder::GetCurve(CurveTemplates::SlightBounce);
}

}  // namespace

std::weak_ptr<HostObject> SlotsTransition::ObjectOf(const ComponentRef<SlotsMachine>& machine) {
    if (SlotsMachine* m = machine.get()) {
        return m->gameObject().weak_from_this();
    }
    return {};
}

void SlotsTransition::StopRunning() {
    // A new slide replaces one still running; each tween leaves its last value applied.
    for (RoutineId id : running_) {
        StopRoutine(id);
    }
    running_.clear();
}

void SlotsTransition::MoveToSuper() {
    StopRunning();
    if (SlotsMachine* machine = superSlots.get()) {
        machine->UpdateSpins();
    }
    MoveTo(ObjectOf(luckySlots), leftPosition);
    MoveTo(ObjectOf(superSlots), middlePosition);
    MoveTo(luckyTitle, luckyPosOut);
    MoveTo(minigame, minigameOut);
    Fade(luckyColors, superColors);
    if (auto arrow = superArrow.lock()) {
        // Hidden at once; SecondHalf() lets it grow back.
        arrow->rect().localScale = {0, 0, 1};
    }
    running_.push_back(StartRoutine(SecondHalf(superTitle, superPosIn, superArrow, false)));
}

void SlotsTransition::MoveToLucky() {
    StopRunning();
    if (SlotsMachine* machine = luckySlots.get()) {
        machine->UpdateSpins();
    }
    MoveTo(ObjectOf(luckySlots), middlePosition);
    MoveTo(ObjectOf(superSlots), rightPosition);
    MoveTo(superTitle, superPosOut);
    Fade(superColors, luckyColors);
    if (auto arrow = luckyArrow.lock()) {
        arrow->rect().localScale = {0, 0, 1};
    }
    running_.push_back(StartRoutine(SecondHalf(luckyTitle, luckyPosIn, luckyArrow, true)));
}

void SlotsTransition::Fade(const std::vector<Color>& from, const std::vector<Color>& to) {
    for (std::size_t i = 0; i < imagesToFade.size(); ++i) {
        Image* image = imagesToFade[i].get();
        // A picture without both colours keeps its own.
        if (image == nullptr || i >= from.size() || i >= to.size()) {
            continue;
        }
        running_.push_back(StartRoutine(
            Tween::Tint(image->gameObject().weak_from_this(), from[i], to[i], duration)));
    }
}

void SlotsTransition::MoveTo(const std::weak_ptr<HostObject>& target,
                             const std::weak_ptr<HostObject>& to) {
    running_.push_back(StartRoutine(Tween::MoveOnto(target, to, duration, Bounce())));
}

// Takes its arguments by value because the routine goes on after the caller has returned, when
// references would dangle.
FrameRoutine SlotsTransition::SecondHalf(std::weak_ptr<HostObject> title,
                                         std::weak_ptr<HostObject> titleTarget,
                                         std::weak_ptr<HostObject> arrow, bool minigameBack) {
    // Half the slide is waited out, but the title then moves for a full duration: with a duration
    // of 1 it starts at 0.5 and ends at 1.5.
    co_await Seconds{duration * 0.5f};
    MoveTo(title, titleTarget);
    if (arrow.lock()) {
        running_.push_back(
            StartRoutine(Tween::Scale(arrow, {0, 0, 1}, {1, 1, 1}, duration, Bounce())));
    }
    if (minigameBack) {
        // Counted from the start of the title's move, not its end: with a duration of 1 and a
        // delay of 0.25 the minigame sets off at 0.75.
        co_await Seconds{minigameDelay};
        MoveTo(minigame, minigameIn);
    }
}

}  // namespace pw
