#pragma once

#include "host/host_object.h"

namespace pw {

// Where an object's rectangle lies on the screen: a 2-D affine map from the object's own
// rectangle space (origin at its pivot) to screen pixels (origin bottom left).
struct ScreenTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a·x + c·y + tx, y' = b·x + d·y + ty

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    ScreenTransform Then(const ScreenTransform& inner) const;
    // The point in local space, or false when the map has collapsed (scaled to nothing).
    bool Unapply(Vec2 screen, Vec2& local) const;
};

// An object's rectangle in its own space, and how that space lies on the screen.
struct ScreenRect {
    Vec2 min, size;
    ScreenTransform toScreen;

    bool Contains(Vec2 screen) const;
    Vec2 Centre() const { return toScreen.Apply({min.x + size.x / 2, min.y + size.y / 2}); }
};

// Lays rectangles out as an engine's UI does: anchors within the parent's rectangle, the
// anchored position of the pivot, size, then rotation and scale about the pivot. A root
// object lies in the screen seen in canvas units.
ScreenRect ScreenRectOf(const HostObject& object);
// Screen pixels per unit of the rectangle's own space, along its two axes.
Vec2 ScreenScale(const ScreenRect& rect);
// Moves the object under `parent` (drawn last there) where it stays on the screen: its
// anchored position and size change to make up for the new parent's rectangle.
void SetParentKeepingPlacement(HostObject& object, HostObject* parent);
// Where a person aims to press the object: the middle of its rectangle.
Vec2 ScreenPosition(const HostObject& object);

// The object a press at this point reaches, as on a screen: the topmost active object under it
// that takes presses (a picture that catches rays, or a pointer handler), then up to the
// nearest object that handles pointers. None when nothing takes it or what takes it has no
// handler: the press is swallowed either way.
HostObject* PointerReceiverAt(const FrameLoop& loop, Vec2 screen);
// The object that handles the presses meant for `object`: itself or its nearest ancestor with
// a pointer handler.
HostObject* PointerHandlerOf(HostObject& object);

}  // namespace pw
