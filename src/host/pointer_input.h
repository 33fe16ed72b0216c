#pragma once

#include <cstdint>
#include <vector>

#include "host/host_object.h"

namespace pw {

enum class TouchPhase : std::int32_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // screen pixels, origin lower-left
    TouchPhase phase = TouchPhase::Began;
};

// The pointers as the game polls them each frame: the touches of a touch screen, or a mouse
// (the first finger drives it). A device reports presses, moves and releases at any time; they
// become visible at the next frame's input step, one change per finger per frame, so a press
// and its release never fall into the same frame.
class PointerInput {
  public:
    bool touchSupported() const { return touchSupported_; }
    void SetTouchSupported(bool on) { touchSupported_ = on; }
    // Empty without touch support.
    const std::vector<Touch>& touches() const { return touchSupported_ ? touches_ : none_; }
    int touchCount() const { return static_cast<int>(touches().size()); }

    Vec2 mousePosition() const { return mouse_; }
    bool GetMouseButtonDown() const { return mouseDown_; }
    bool GetMouseButton() const { return mouseHeld_; }
    bool GetMouseButtonUp() const { return mouseUp_; }

    // What the device reports.
    void Press(int finger, Vec2 position);
    void Move(int finger, Vec2 position);
    void Release(int finger, bool cancelled = false);

    // The input step of a frame.
    void BeginFrame();
    // Something is held or waiting to be seen: frames cannot be skipped.
    bool HasWork() const { return !queued_.empty() || !touches_.empty(); }

  private:
    enum class Kind { Press, Move, Release, Cancel };
    struct Event {
        Kind kind;
        int finger;
        Vec2 position;
    };
    Touch* Find(int finger);
    void Apply(const Event& e);

    bool touchSupported_ = true;
    std::vector<Touch> touches_;
    const std::vector<Touch> none_;
    std::vector<Event> queued_;
    Vec2 mouse_;
    bool mouseDown_ = false, mouseHeld_ = false, mouseUp_ = false;
};

}  // namespace pw
