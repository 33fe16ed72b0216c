/*
 * Sizes the screen in canvas units and finds the canvas an object belongs to, looking upwards
 * before searching the whole scene.
 */
#include "ui/canvas.h"

#include "host/frame_loop.h"

namespace pw {

float Canvas::scaleFactor() const {
    const float f = loop().canvasScaleFactor();
    // A factor of 0 or less becomes 1, so size() can divide by it.
    return f > 0 ? f : 1.0f;
}

Vec2 Canvas::size() const {
    const Vec2 screen = loop().screenSize();
    return {screen.x / scaleFactor(), screen.y / scaleFactor()};
}

Canvas* Canvas::Resolve(const HostObject& object) {
    for (const HostObject* o = &object; o != nullptr; o = o->parent()) {
        if (auto* canvas = o->GetComponent<Canvas>()) {
            return canvas;
        }
    }
    for (const auto& root : object.loop().roots()) {
        if (auto* canvas = root->GetComponentInChildren<Canvas>(true)) {
            return canvas;
        }
    }
    return nullptr;
}

}  // namespace pw
