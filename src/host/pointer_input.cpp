/*
 * Queues the presses, moves and releases of a device and turns them, once per frame, into the
 * touch list and mouse flags that the game polls. BeginFrame first ages the state of the last
 * frame, then hands at most one queued event per finger to Apply. Apply changes the touch that
 * Find looks up and, for finger 0, the mouse as well. Events that must wait stay queued in their
 * order of arrival.
 */
#include "host/pointer_input.h"

#include <algorithm>

namespace pw {

void PointerInput::Press(int finger, Vec2 position) {
    queued_.push_back({Kind::Press, finger, position});
}

void PointerInput::Move(int finger, Vec2 position) {
    queued_.push_back({Kind::Move, finger, position});
}

void PointerInput::Release(int finger, bool cancelled) {
    queued_.push_back({cancelled ? Kind::Cancel : Kind::Release, finger, {}});
}

Touch* PointerInput::Find(int finger) {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [finger](const Touch& t) { return t.fingerId == finger; });
    // Points into touches_, so it holds only until a touch is added or erased.
    return it != touches_.end() ? &*it : nullptr;
}

void PointerInput::BeginFrame() {
    // A finished touch stays listed for the frame that shows its end. It must go before new events
    // are applied, or a new press of that finger would find it and begin no new touch.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
    }
    mouseDown_ = mouseUp_ = false;
    if (queued_.empty()) {
        return;
    }
    std::vector<Event> later;
    std::vector<int> changed;
    for (const Event& e : queued_) {
        if (std::find(changed.begin(), changed.end(), e.finger) != changed.end()) {
            // With Press 0, Move 0, Press 1 queued, both presses apply now and the move waits for
            // the next frame.
            later.push_back(e);
            continue;
        }
        changed.push_back(e.finger);
        Apply(e);
    }
    queued_ = std::move(later);
}

void PointerInput::Apply(const Event& e) {
    Touch* t = Find(e.finger);
    switch (e.kind) {
        case Kind::Press:
            if (t == nullptr) {
                touches_.push_back({e.finger, e.position, TouchPhase::Began});
            } else {
                t->position = e.position;
            }
            break;
        case Kind::Move:
            if (t != nullptr) {
                t->phase = t->position == e.position ? TouchPhase::Stationary : TouchPhase::Moved;
                t->position = e.position;
            }
            break;
        case Kind::Release:
        case Kind::Cancel:
            if (t != nullptr) {
                t->phase = e.kind == Kind::Cancel ? TouchPhase::Canceled : TouchPhase::Ended;
            }
            break;
    }
    if (e.finger != 0) {
        return;
    }
    // The mouse follows the first finger.
    if (e.kind == Kind::Press) {
        // A press while the mouse is already held moves it but reports no second button-down.
        mouseDown_ = !mouseHeld_;
        mouseHeld_ = true;
        mouse_ = e.position;
    } else if (e.kind == Kind::Move) {
        mouse_ = e.position;
    } else if (mouseHeld_) {
        mouseHeld_ = false;
        mouseUp_ = true;
    }
}

}  // namespace pw
