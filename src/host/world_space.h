#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host_object.h"

namespace pw {

class FrameLoop;

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

// Where along the ray it meets the plane through `point` facing `normal`; none when it runs
// parallel to the plane or the plane lies behind it.
std::optional<float> RaycastPlane(const Ray& ray, Vec3 point, Vec3 normal);

// A place in the world, for what is drawn in the scene rather than on the UI: a position, a
// rotation given as angles in degrees (about z, then x, then y, as engines turn objects) and a
// scale.
struct WorldPlace {
    Vec3 position;
    Vec3 eulerAngles;
    Vec3 localScale{1, 1, 1};

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const;
    Vec3 InverseTransformDirection(Vec3 world) const;
    Vec3 right() const { return TransformDirection({1, 0, 0}); }
    Vec3 up() const { return TransformDirection({0, 1, 0}); }
    Vec3 forward() const { return TransformDirection({0, 0, 1}); }

    // The place of an object's WorldTransform; the origin, unturned and unscaled, without one.
    static WorldPlace Of(const HostObject& object);
};

// An object's place in the world. It is the object's own: world objects here are not nested.
class WorldTransform : public Component, public WorldPlace {};

// A camera looking along its forward direction onto the whole screen.
class Camera : public Component {
  public:
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, in world units
    float fieldOfView = 60;      // vertical, degrees
    // The scene's main camera, found when a surface names none.
    bool isMainCamera = false;

    // The ray from the camera through a screen point (pixels, origin lower-left).
    Ray ScreenPointToRay(Vec2 screen) const;
    // The world point under a screen point at `depth` in front of the camera.
    Vec3 ScreenToWorldPoint(Vec2 screen, float depth = 0) const;
    // Where a world point shows on the screen; none behind a perspective camera.
    std::optional<Vec2> WorldToScreenPoint(Vec3 world) const;

    // The first active main camera of the scene; none when there is none.
    static Camera* Main(const FrameLoop& loop);

  private:
    // A screen point as a point of the view: -1..1 across either axis.
    Vec2 ViewPoint(Vec2 screen) const;
    float Aspect() const;
};

// A triangle mesh in an object's own space, with a texture coordinate and a colour per corner.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<int> triangles;

    // The size of the box around the corners.
    Vec3 BoundsSize() const;
};

// A mesh drawn in the world with a picture.
class MeshRenderer : public Component {
  public:
    Mesh mesh;
    std::string texture;
};

// A picture drawn in the world, centred on its object, `size` world units before scaling.
class SpriteRenderer : public Component {
  public:
    std::string sprite;
    Vec2 size{1, 1};
};

}  // namespace pw
