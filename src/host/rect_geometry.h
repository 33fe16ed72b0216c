#pragma once

#include "host/host_object.h"

namespace pw {

// Where an object's rectangle lies on the screen. Screen points are pixels with the origin at
// the lower-left corner and y up; rotations are not taken into account.
struct ScreenPlacement {
    Vec2 position;  // the object's pivot
    Vec2 size;      // the rectangle, in the object's own units
    Vec2 scale;     // screen pixels per own unit
    Vec2 pivot;

    // The rectangle's corners on the screen.
    Vec2 Min() const;
    Vec2 Max() const;
    // A screen point in the object's own units, relative to its pivot.
    Vec2 ToLocal(Vec2 screen) const;
    Vec2 ToScreen(Vec2 local) const;
    bool Contains(Vec2 screen) const;
};

// Roots lie in a frame the size of the screen in canvas units, at the canvas scale factor.
ScreenPlacement PlacementOf(const HostObject& object);

// Moves the object under `parent` (drawn last there) where it stays on the screen: its
// anchored position and size change to make up for the new parent's rectangle.
void SetParentKeepingPlacement(HostObject& object, HostObject* parent);

}  // namespace pw
