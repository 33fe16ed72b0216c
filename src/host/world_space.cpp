/*
 * Vector and rotation arithmetic for objects placed in the world, and the camera's mapping between
 * screen pixels and world points. A WorldPlace scales, turns and then moves a local point; its
 * inverse undoes these steps in reverse. The camera first turns pixels into view coordinates from
 * -1 to 1, then spreads them by its orthographic size or field of view. It reads its place and the
 * screen size afresh on each call, so nothing here needs updating when either changes.
 */
#include "host/world_space.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/frame_loop.h"

namespace pw {
namespace {

constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// Indexed by row, then column, and applied to column vectors.
struct Matrix3 {
    float m[3][3];
    Vec3 operator*(Vec3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Matrix3 operator*(const Matrix3& o) const {
        Matrix3 r{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            }
        }
        return r;
    }
    // For a pure rotation the transpose is also the inverse, which spares a general matrix
    // inversion.
    Matrix3 Transposed() const {
        Matrix3 r{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[j][i];
            }
        }
        return r;
    }
};

// About z first, then x, then y.
Matrix3 Rotation(Vec3 degrees) {
    const float cx = std::cos(degrees.x * kRadians), sx = std::sin(degrees.x * kRadians);
    const float cy = std::cos(degrees.y * kRadians), sy = std::sin(degrees.y * kRadians);
    const float cz = std::cos(degrees.z * kRadians), sz = std::sin(degrees.z * kRadians);
    const Matrix3 x{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    const Matrix3 y{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const Matrix3 z{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    // The rightmost factor acts first, so swapping factors changes every turn about more than one
    // axis. With z at 90 degrees alone, (1, 0, 0) becomes (0, 1, 0).
    return y * (x * z);
}

// A zero scale flattens an axis beyond recovery; answering 0 keeps infinities out of the inverse
// transform.
float SafeInverse(float s) {
    return s != 0 ? 1 / s : 0;
}

}  // namespace

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

std::optional<float> RaycastPlane(const Ray& ray, Vec3 point, Vec3 normal) {
    const float facing = Dot(ray.direction, normal);
    if (std::fabs(facing) < std::numeric_limits<float>::epsilon()) {
        return std::nullopt;
    }
    // The normal's sign cancels out, so either side of the plane can be hit. From (0, 0, -10)
    // along +z to a plane through the origin with normal (0, 0, -1): -10 / -1 = 10.
    const float distance = Dot(point - ray.origin, normal) / facing;
    // Written as a negation so that a NaN distance is turned down too.
    if (!(distance >= 0)) {
        return std::nullopt;
    }
    return distance;
}

Vec3 WorldPlace::TransformDirection(Vec3 local) const {
    return Rotation(eulerAngles) * local;
}

Vec3 WorldPlace::InverseTransformDirection(Vec3 world) const {
    return Rotation(eulerAngles).Transposed() * world;
}

Vec3 WorldPlace::TransformPoint(Vec3 local) const {
    return position + TransformDirection(
                          {local.x * localScale.x, local.y * localScale.y, local.z * localScale.z});
}

Vec3 WorldPlace::InverseTransformPoint(Vec3 world) const {
    const Vec3 turned = InverseTransformDirection(world - position);
    return {turned.x * SafeInverse(localScale.x), turned.y * SafeInverse(localScale.y),
            turned.z * SafeInverse(localScale.z)};
}

WorldPlace WorldPlace::Of(const HostObject& object) {
    if (const auto* t = object.GetComponent<WorldTransform>()) {
        // Returns a copy, so later moves of the object do not show in it.
        return *t;
    }
    return {};
}

float Camera::Aspect() const {
    const Vec2 screen = loop().screenSize();
    return screen.y > 0 ? screen.x / screen.y : 1;
}

Vec2 Camera::ViewPoint(Vec2 screen) const {
    const Vec2 size = loop().screenSize();
    // On a screen 800 wide, x = 0, 400 and 800 give -1, 0 and 1. A screen without size gives 0,
    // the middle of the view.
    return {size.x > 0 ? 2 * screen.x / size.x - 1 : 0, size.y > 0 ? 2 * screen.y / size.y - 1 : 0};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const WorldPlace place = WorldPlace::Of(gameObject());
    const Vec2 v = ViewPoint(screen);
    // Orthographic rays all run parallel and differ in origin; perspective rays share the camera's
    // position and differ in direction.
    if (orthographic) {
        return {ScreenToWorldPoint(screen), place.forward()};
    }
    // Half the view's height at depth 1: about 0.577 for a field of view of 60 degrees.
    const float t = std::tan(fieldOfView * kRadians / 2);
    Vec3 d = place.TransformDirection({v.x * t * Aspect(), v.y * t, 1});
    d = d * (1 / std::sqrt(Dot(d, d)));
    return {place.position, d};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen, float depth) const {
    const WorldPlace place = WorldPlace::Of(gameObject());
    const Vec2 v = ViewPoint(screen);
    if (orthographic) {
        return place.position + place.TransformDirection({v.x * orthographicSize * Aspect(),
                                                          v.y * orthographicSize, depth});
    }
    // The view widens with depth: at 60 degrees and depth 10 the top edge lies about 5.77 above
    // the centre. At the default depth of 0 every screen point gives the camera's own position.
    const float t = std::tan(fieldOfView * kRadians / 2) * depth;
    return place.position + place.TransformDirection({v.x * t * Aspect(), v.y * t, depth});
}

std::optional<Vec2> Camera::WorldToScreenPoint(Vec3 world) const {
    const WorldPlace place = WorldPlace::Of(gameObject());
    // Only turns and moves, leaving the camera's scale out just as ScreenToWorldPoint does, so the
    // two stay inverse to each other.
    const Vec3 p = place.InverseTransformDirection(world - place.position);
    Vec2 v;
    if (orthographic) {
        if (orthographicSize <= 0) {
            return std::nullopt;
        }
        v = {p.x / (orthographicSize * Aspect()), p.y / orthographicSize};
    } else {
        const float t = std::tan(fieldOfView * kRadians / 2);
        // Dividing by a negative depth would mirror points behind the camera onto the screen, and
        // zero cannot be divided by.
        if (p.z <= 0 || t <= 0) {
            return std::nullopt;
        }
        v = {p.x / (p.z * t * Aspect()), p.y / (p.z * t)};
    }
    const Vec2 size = loop().screenSize();
    // Not clamped: a point outside the view gives pixels outside the screen.
    return Vec2{(v.x + 1) * size.x / 2, (v.y + 1) * size.y / 2};
}

// Searches the scene on each call, in root order, so with several main cameras the earliest active
// one wins.
Camera* Camera::Main(const FrameLoop& loop) {
    for (const auto& root : loop.roots()) {
        for (Camera* camera : root->GetComponentsInChildren<Camera>()) {
            if (camera->isMainCamera && camera->isActiveAndEnabled()) {
                return camera;
            }
        }
    }
    return nullptr;
}

Vec3 Mesh::BoundsSize() const {
    if (vertices.empty()) {
        return {};
    }
    // Starting from a corner rather than from zero keeps the origin out of the box: corners at x =
    // 2 and x = 5 give a width of 3, not 5.
    Vec3 lo = vertices.front(), hi = vertices.front();
    for (const Vec3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return hi - lo;
}

}  // namespace pw
