/*
 * Runs a label's countdown as a frame routine. SetTimer stops the previous routine and starts
 * Countdown, which compares the expiry with TimerUtility's clock once a second, writes the text,
 * and at the end shows the default text and calls the finish action. countdown_ identifies the
 * routine in progress and is cleared when it ends or is stopped.
 */
#include "core/refresh_timer.h"

#include "core/animation_curve_holder.h"
#include "core/timer_utility.h"
#include "host/frame_loop.h"
#include "host/tween.h"

namespace pw {
namespace {
std::string Fill(const std::string& format, const std::string& value) {
    std::string out = format;
    // The search resumes behind the inserted value, so a "{0}" inside the value itself is not
    // expanded again.
    for (auto pos = out.find("{0}"); pos != std::string::npos;
         pos = out.find("{0}", pos + value.size())) {
        out.replace(pos, 3, value);
    }
    return out;
}
}  // namespace

void RefreshTimer::Awake() {
    // A label assigned beforehand is kept; otherwise the one on the same object is used.
    if (!textElement) {
        textElement = GetComponent<Label>();
    }
}

void RefreshTimer::SetTimer(std::string format, DateTime expireDate,
                            std::function<void()> onFinished, std::string defaultText) {
    // The old routine is stopped before its action is replaced, so it cannot call the new one.
    StopRoutine(countdown_);
    countdown_ = {};
    onFinishedAction = std::move(onFinished);
    countdown_ = StartRoutine(Countdown(std::move(format), expireDate, std::move(defaultText)));
}

void RefreshTimer::Stop() {
    StopRoutine(countdown_);
    countdown_ = {};
    onFinishedAction = nullptr;
}

bool RefreshTimer::running() const {
    return loop().IsRoutineRunning(countdown_);
}

// The strings are taken by value because the coroutine outlives the call; references would dangle
// after the first wait.
FrameRoutine RefreshTimer::Countdown(std::string format, DateTime expireDate,
                                     std::string defaultText) {
    // Even an expired timer thus finishes at the end of a frame, not inside SetTimer.
    co_await EndOfFrame{};
    const EasingCurve pulse = AnimationCurveHolder::GetCurve(CurveTemplates::BasicPulse);
    for (;;) {
        // Whole seconds, rounded toward zero: 61.98 s left gives 61, and 0.9 s left gives 0, which
        // ends the countdown.
        const std::int64_t r =
            (expireDate - TimerUtility::CurrentTime()).Ticks() / TimeSpan::kTicksPerSecond;
        // Fetched again on each tick, since the label may have been destroyed during the wait.
        Label* label = textElement.get();
        if (r <= 0) {
            if (label != nullptr) {
                label->text = defaultText;
            }
            // Cleared before the action runs, so an action that calls SetTimer does not stop the
            // routine it is running in.
            countdown_ = {};
            if (onFinishedAction) {
                // A copy is called because the action may itself call SetTimer or Stop, which
                // overwrite the member.
                auto done = onFinishedAction;
                done();
            }
            co_return;
        }
        if (r <= 10 && label != nullptr) {
            // A separate routine, so the countdown does not wait for it. It lasts half a second
            // and is over before the next tick; a curve value of 1 gives scale 1.2.
            StartRoutine(Tween::Run(label->gameObject().weak_from_this(), 0.5f, pulse,
                                    Tween::Clock::Game, [](HostObject& o, float t) {
                                        const float s = 1 + 0.2f * t;
                                        o.rect().localScale = {s, s, 1};
                                    }));
        }
        if (label != nullptr) {
            label->text = Fill(format, TimerUtility::FormatSeconds(r, false));
        }
        co_await Seconds{1};
    }
}

}  // namespace pw
