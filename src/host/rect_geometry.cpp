/*
 * Works out where an object's rectangle lies on the screen and moves objects between parents
 * without a visible jump. PlacementOf walks up to the root, then applies anchors, size and scale
 * level by level on the way back. Nothing is cached, so SetParentKeepingPlacement calls it again
 * after each change and corrects the rectangle by the difference.
 */
#include "host/rect_geometry.h"

#include "host/frame_loop.h"

namespace pw {

Vec2 ScreenPlacement::Min() const {
    // With position 300, size 100, pivot 0.5 and scale 2, x starts at 200 and Max puts the other
    // end at 400.
    return {position.x - size.x * pivot.x * scale.x, position.y - size.y * pivot.y * scale.y};
}

Vec2 ScreenPlacement::Max() const {
    const Vec2 min = Min();
    return {min.x + size.x * scale.x, min.y + size.y * scale.y};
}

Vec2 ScreenPlacement::ToLocal(Vec2 screen) const {
    const float sx = scale.x != 0 ? scale.x : 1;
    const float sy = scale.y != 0 ? scale.y : 1;
    return {(screen.x - position.x) / sx, (screen.y - position.y) / sy};
}

Vec2 ScreenPlacement::ToScreen(Vec2 local) const {
    return {position.x + local.x * scale.x, position.y + local.y * scale.y};
}

bool ScreenPlacement::Contains(Vec2 screen) const {
    const Vec2 min = Min();
    const Vec2 max = Max();
    return screen.x >= min.x && screen.x <= max.x && screen.y >= min.y && screen.y <= max.y;
}

ScreenPlacement PlacementOf(const HostObject& object) {
    ScreenPlacement parent;
    if (const HostObject* p = object.parent()) {
        parent = PlacementOf(*p);
    } else {
        const FrameLoop& loop = object.loop();
        const float f = loop.canvasScaleFactor() > 0 ? loop.canvasScaleFactor() : 1.0f;
        parent.position = {0, 0};
        // Dividing by the factor here and scaling by it below cancel out: a 1920 pixel screen at
        // factor 2 is 960 units wide and still covers 1920 pixels.
        parent.size = {loop.screenSize().x / f, loop.screenSize().y / f};
        parent.scale = {f, f};
        parent.pivot = {0, 0};
    }
    const RectTransform& r = object.rect();
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // The anchored position is measured from the anchors' point under the object's pivot.
    const Vec2 parentMin{-parent.size.x * parent.pivot.x, -parent.size.y * parent.pivot.y};
    const Vec2 ref{parentMin.x + parent.size.x * lerp(r.anchorMin.x, r.anchorMax.x, r.pivot.x) +
                       r.anchoredPosition.x,
                   parentMin.y + parent.size.y * lerp(r.anchorMin.y, r.anchorMax.y, r.pivot.y) +
                       r.anchoredPosition.y};
    ScreenPlacement out;
    out.position = parent.ToScreen(ref);
    // Anchors that coincide leave sizeDelta as the whole size. Anchors 0 and 1 in an 800 wide
    // parent with a sizeDelta of -20 give 780.
    out.size = {parent.size.x * (r.anchorMax.x - r.anchorMin.x) + r.sizeDelta.x,
                parent.size.y * (r.anchorMax.y - r.anchorMin.y) + r.sizeDelta.y};
    out.scale = {parent.scale.x * r.localScale.x, parent.scale.y * r.localScale.y};
    out.pivot = r.pivot;
    return out;
}

void SetParentKeepingPlacement(HostObject& object, HostObject* parent) {
    // Must be measured before the parent changes, as it is the target for both corrections below.
    const ScreenPlacement before = PlacementOf(object);
    object.SetParent(parent);
    RectTransform& r = object.rect();
    const ScreenPlacement after = PlacementOf(object);
    if (after.scale.x != 0 && after.scale.y != 0) {
        // The missing pixels are turned into own units: 200 pixels before and 100 after, at a new
        // scale of 2, add 50.
        r.sizeDelta.x +=
            (before.size.x * before.scale.x - after.size.x * after.scale.x) / after.scale.x;
        r.sizeDelta.y +=
            (before.size.y * before.scale.y - after.size.y * after.scale.y) / after.scale.y;
    }
    // The anchors' point does not depend on the size, so the pivot moves by the offset alone.
    const ScreenPlacement sized = PlacementOf(object);
    // Dividing out the object's own scale leaves the parent's, in whose units anchoredPosition
    // counts. At scale 3 with a local scale of 1.5 that is 2, so a gap of 10 pixels becomes 5
    // units.
    const float px = r.localScale.x != 0 ? sized.scale.x / r.localScale.x : 1;
    const float py = r.localScale.y != 0 ? sized.scale.y / r.localScale.y : 1;
    if (px != 0 && py != 0) {
        r.anchoredPosition.x += (before.position.x - sized.position.x) / px;
        r.anchoredPosition.y += (before.position.y - sized.position.y) / py;
    }
}

}  // namespace pw
