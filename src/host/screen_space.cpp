/*
 * Turns anchored rectangles into affine maps onto screen pixels and uses those maps to find which
 * object a press reaches. A placement starts from the screen's own rectangle and folds in one
 * object per level, parent before child, because a child's anchors need the parent's finished
 * size. Hit testing descends from the roots the same way, keeps the last object that accepts the
 * point, then climbs from it to a pointer handler. No result is cached: each call works from the
 * current rectangles, so reparenting can measure, change and measure again.
 */
#include "host/screen_space.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "host/frame_loop.h"
#include "host/widgets.h"

namespace pw {
namespace {

// The layout space a root object's anchors refer to: the screen in canvas units.
ScreenRect ScreenSpace(const FrameLoop& loop) {
    // A factor of zero or less counts as 1, which keeps the divisions below finite. At factor 2, a
    // 1080 × 1920 screen becomes a space of 540 × 960 units.
    const float scale = loop.canvasScaleFactor() > 0 ? loop.canvasScaleFactor() : 1.0f;
    const Vec2 screen = loop.screenSize();
    ScreenRect space;
    space.size = {screen.x / scale, screen.y / scale};
    space.toScreen = {scale, 0, 0, scale, 0, 0};
    return space;
}

ScreenRect ChildRect(const ScreenRect& parent, const RectTransform& rt) {
    const Vec2 anchorMin{parent.min.x + rt.anchorMin.x * parent.size.x,
                         parent.min.y + rt.anchorMin.y * parent.size.y};
    const Vec2 anchorMax{parent.min.x + rt.anchorMax.x * parent.size.x,
                         parent.min.y + rt.anchorMax.y * parent.size.y};
    ScreenRect rect;
    // The size is added to the anchors' span: it is the whole size when the anchors coincide and a
    // margin when they are apart. A span of 1080 with a delta of -80 gives 1000.
    rect.size = {anchorMax.x - anchorMin.x + rt.sizeDelta.x,
                 anchorMax.y - anchorMin.y + rt.sizeDelta.y};
    // The origin is the pivot, so a pivot of 0.5 on a width of 200 puts the left edge at -100.
    rect.min = {-rt.pivot.x * rect.size.x, -rt.pivot.y * rect.size.y};
    const Vec2 pivotAt{
        anchorMin.x + (anchorMax.x - anchorMin.x) * rt.pivot.x + rt.anchoredPosition.x,
        anchorMin.y + (anchorMax.y - anchorMin.y) * rt.pivot.y + rt.anchoredPosition.y};
    const float radians = rt.rotationZ * std::numbers::pi_v<float> / 180.0f;
    const float cos = std::cos(radians), sin = std::sin(radians);
    // The columns are the turned x and y axes, each stretched by its own scale: scaling comes
    // first, then the turn. At 90 degrees and scale 1, the point (1, 0) goes to (0, 1).
    const ScreenTransform local{cos * rt.localScale.x,
                                sin * rt.localScale.x,
                                -sin * rt.localScale.y,
                                cos * rt.localScale.y,
                                pivotAt.x,
                                pivotAt.y};
    // The local map leads into the parent's space and the parent's map goes on to the screen.
    // Scale lives only in the map; `size` stays unscaled.
    rect.toScreen = parent.toScreen.Then(local);
    return rect;
}

// A picture that keeps presses off its clear pixels takes one only on a pixel opaque enough.
bool OpaqueAt(const Image& image, const ScreenRect& rect, Vec2 screen) {
    if (image.alphaHitTestMinimumThreshold <= 0) {
        return true;
    }
    const auto picture = image.loop().platform().PictureOf(image.sprite);
    Vec2 local;
    // Without a picture there is no alpha to read, so the whole rectangle counts as opaque; a
    // collapsed map counts as clear.
    if (picture == nullptr || !rect.toScreen.Unapply(screen, local)) {
        return picture == nullptr;
    }
    // The caller has already checked Contains, so the size is above zero and the fractions run
    // from 0 up to 1.
    return picture->AlphaAt((local.x - rect.min.x) / rect.size.x,
                            (local.y - rect.min.y) / rect.size.y) >=
           image.alphaHitTestMinimumThreshold;
}

bool TakesPresses(const HostObject& object, const ScreenRect& rect, Vec2 screen) {
    if (!rect.Contains(screen)) {
        return false;
    }
    // The loop does not stop at the first taker, because a later picture that is clear here still
    // refuses the press for the whole object.
    bool takes = false;
    for (const auto& c : object.components()) {
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        if (const auto* image = dynamic_cast<const Image*>(c.get());
            image && image->raycastTarget) {
            // A clear pixel of the picture lets the press through to what lies below, even
            // on a button.
            if (!OpaqueAt(*image, rect, screen)) {
                return false;
            }
            takes = true;
        } else if (dynamic_cast<const PointerTarget*>(c.get()) != nullptr) {
            takes = true;
        }
    }
    return takes;
}

// Narrower than TakesPresses: a picture can stop a press but does not handle it.
bool HandlesPointers(const HostObject& object) {
    for (const auto& c : object.components()) {
        if (c->isActiveAndEnabled() && dynamic_cast<const PointerTarget*>(c.get()) != nullptr) {
            return true;
        }
    }
    return false;
}

// A filter on the object may turn a press at this point away.
bool AcceptsPressAt(const HostObject& object, Vec2 screen) {
    for (const auto& c : object.components()) {
        if (const auto* filter = dynamic_cast<const RaycastFilter*>(c.get());
            filter != nullptr && c->isActiveAndEnabled() &&
            !filter->IsRaycastLocationValid(screen)) {
            return false;
        }
    }
    return true;
}

// Depth first in drawing order, so the last object found under the point is the topmost.
void FindTopmost(const HostObject& object, const ScreenRect& parent, Vec2 screen,
                 const HostObject*& topmost) {
    // Leaving here skips the whole subtree, not just this object.
    if (!object.activeInHierarchy() || object.destroyed()) {
        return;
    }
    const ScreenRect rect = ChildRect(parent, object.rect());
    if (TakesPresses(object, rect, screen) && AcceptsPressAt(object, screen)) {
        topmost = &object;
    }
    // Children are searched even when the point misses this object, since they may stick out of
    // its rectangle.
    for (const auto& child : object.children()) {
        FindTopmost(*child, rect, screen, topmost);
    }
}

}  // namespace

// Applies `inner` first and this map second. If this map doubles and `inner` shifts x by 100, the
// result shifts x by 200.
ScreenTransform ScreenTransform::Then(const ScreenTransform& inner) const {
    return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
            a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
}

bool ScreenTransform::Unapply(Vec2 screen, Vec2& local) const {
    const float det = a * d - b * c;
    // The determinant is the factor by which areas change: halving both axes gives 0.25. Near zero
    // there is no inverse, and `local` is left untouched.
    if (std::abs(det) < 1e-9f) {
        return false;
    }
    const float x = screen.x - tx, y = screen.y - ty;
    local = {(d * x - c * y) / det, (a * y - b * x) / det};
    return true;
}

bool ScreenRect::Contains(Vec2 screen) const {
    Vec2 p;
    if (size.x <= 0 || size.y <= 0 || !toScreen.Unapply(screen, p)) {
        return false;
    }
    // Lower edges are inside and upper edges outside: with min.x -100 and width 200, -100 is a hit
    // and 100 is not.
    return p.x >= min.x && p.x < min.x + size.x && p.y >= min.y && p.y < min.y + size.y;
}

ScreenRect ScreenRectOf(const HostObject& object) {
    std::vector<const HostObject*> chain;
    for (const HostObject* o = &object; o != nullptr; o = o->parent()) {
        chain.push_back(o);
    }
    ScreenRect rect = ScreenSpace(object.loop());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        rect = ChildRect(rect, (*it)->rect());
    }
    return rect;
}

Vec2 ScreenScale(const ScreenRect& rect) {
    const ScreenTransform& t = rect.toScreen;
    // These are the lengths of the mapped axes, so a turn does not change them and a mirrored axis
    // still gives a positive scale.
    return {std::hypot(t.a, t.b), std::hypot(t.c, t.d)};
}

void SetParentKeepingPlacement(HostObject& object, HostObject* parent) {
    // Must be measured before SetParent, as the old parent's rectangle no longer counts
    // afterwards.
    const ScreenRect before = ScreenRectOf(object);
    const Vec2 beforeScale = ScreenScale(before);
    const Vec2 pivot = before.toScreen.Apply({0, 0});
    object.SetParent(parent);
    RectTransform& r = object.rect();
    const ScreenRect after = ScreenRectOf(object);
    const Vec2 afterScale = ScreenScale(after);
    if (afterScale.x > 0 && afterScale.y > 0) {
        // Size grows one for one with sizeDelta, so the missing pixels are divided by the new
        // scale. A width of 200 that now shows as 100 pixels at scale 0.5 needs (200 - 100) / 0.5
        // = 200 more units.
        r.sizeDelta.x +=
            (before.size.x * beforeScale.x - after.size.x * afterScale.x) / afterScale.x;
        r.sizeDelta.y +=
            (before.size.y * beforeScale.y - after.size.y * afterScale.y) / afterScale.y;
    }
    // The anchors' point does not depend on the size, so the pivot moves by the offset alone,
    // measured in the new parent's space.
    const Vec2 now = ScreenRectOf(object).toScreen.Apply({0, 0});
    const ScreenRect space = parent != nullptr ? ScreenRectOf(*parent) : ScreenSpace(object.loop());
    Vec2 from, to;
    // If the new parent's map has collapsed, no offset can make up the difference and the position
    // stays as it is.
    if (space.toScreen.Unapply(now, from) && space.toScreen.Unapply(pivot, to)) {
        r.anchoredPosition.x += to.x - from.x;
        r.anchoredPosition.y += to.y - from.y;
    }
}

Vec2 ScreenPosition(const HostObject& object) {
    return ScreenRectOf(object).Centre();
}

HostObject* PointerReceiverAt(const FrameLoop& loop, Vec2 screen) {
    const HostObject* topmost = nullptr;
    const ScreenRect space = ScreenSpace(loop);
    // `topmost` carries over from root to root, so a later root covers the earlier ones.
    for (const auto& root : loop.roots()) {
        FindTopmost(*root, space, screen, topmost);
    }
    return topmost != nullptr ? PointerHandlerOf(const_cast<HostObject&>(*topmost)) : nullptr;
}

HostObject* PointerHandlerOf(HostObject& object) {
    for (HostObject* o = &object; o != nullptr; o = o->parent()) {
        if (HandlesPointers(*o)) {
            return o;
        }
    }
    return nullptr;
}

}  // namespace pw
