#pragma once

#include "host/host_object.h"

namespace pw {

// The root of a screen's UI. Its scale factor (screen pixels per canvas unit) is the host's.
class Canvas : public Component {
  public:
    float scaleFactor() const;
    // The screen in canvas units.
    Vec2 size() const;

    // The canvas above `object` (itself included), else any canvas of the scene, else none.
    static Canvas* Resolve(const HostObject& object);
};

}  // namespace pw
