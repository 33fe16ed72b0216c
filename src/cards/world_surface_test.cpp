// Scratch surfaces drawn in the world (a mesh or a sprite) and seen through a camera.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "cards/scratch_card_manager.h"
#include "cards/scratch_fixture.h"
#include "host/world_space.h"

namespace pw {
namespace {

using testing::ScratchFixture;

constexpr Vec2 kLocalSize{4, 2};  // world units before the surface's scale

struct WorldCase {
    std::string name;
    ScratchCardRenderType kind;
    bool orthographic;
    WorldPlace place;
    // With the picture's pixels known the mask has its size; otherwise 100 pixels a unit.
    bool knownPicture;
};

class WorldSurfaceTest : public ScratchFixture, public ::testing::WithParamInterface<WorldCase> {
  protected:
    void SetUp() override {
        ScratchFixture::SetUp();
        StartScratching();
        host().SetPicture("known_surface",
                          Picture{300, 150, std::vector<std::uint8_t>(300 * 150, 255)});
    }

    Camera& MakeCamera(bool orthographic, Vec3 euler = {}) {
        HostObject& o = loop().CreateObject("MainCamera");
        auto& place = o.AddComponent<WorldTransform>();
        place.position = {0, 0, -10};
        place.eulerAngles = euler;
        Camera& camera = o.AddComponent<Camera>();
        camera.orthographic = orthographic;
        camera.orthographicSize = 3;
        camera.fieldOfView = 40;
        camera.isMainCamera = true;
        return camera;
    }

    // An area whose manager shows the mesh or the sprite kind, placed in the world.
    ScratchArea& MakeArea(ScratchCardRenderType kind, const WorldPlace& at,
                          const std::string& picture) {
        static const auto brush = std::make_shared<const MaskBrush>(MaskBrush::Disc(kBrush));
        HostObject& object = loop().CreateObject("WorldArea");
        object.SetActive(false);
        HostObject& surface = loop().CreateObject("Surface", &object);
        surface.SetActive(false);
        auto& card = surface.AddComponent<ScratchCard>();
        auto& progress = surface.AddComponent<EraseProgress>();
        progress.Card = &card;
        auto& manager = object.AddComponent<ScratchCardManager>();
        manager.RenderType = kind;
        manager.EraseTexture = brush;
        manager.ScratchSurfaceSprite = picture;
        manager.Card = &card;
        manager.Progress = &progress;
        HostObject& mesh = loop().CreateObject("MeshCard", &surface);
        static_cast<WorldPlace&>(mesh.AddComponent<WorldTransform>()) = at;
        mesh.AddComponent<MeshRenderer>().mesh =
            MeshGenerator::GenerateQuad(kLocalSize, {kLocalSize.x / 2, kLocalSize.y / 2});
        HostObject& sprite = loop().CreateObject("SpriteCard", &surface);
        static_cast<WorldPlace&>(sprite.AddComponent<WorldTransform>()) = at;
        sprite.AddComponent<SpriteRenderer>().size = kLocalSize;
        HostObject& image = loop().CreateObject("ImageCard", &surface);
        image.AddComponent<Image>();
        manager.MeshCard = mesh.weak_from_this();
        manager.SpriteCard = sprite.weak_from_this();
        manager.ImageCard = image.weak_from_this();
        auto& area = object.AddComponent<ScratchAreaNoProgress>();
        area.manager = &manager;
        object.SetActive(true);
        host().RunFrames(1);
        area.Activate();
        host().RunFrames(2);
        return area;
    }

    // Where a point of the surface, in its own units from its centre, shows on the screen.
    Vec2 ScreenOf(const Camera& camera, const WorldPlace& at, Vec2 local) {
        const auto screen = camera.WorldToScreenPoint(at.TransformPoint({local.x, local.y, 0}));
        EXPECT_TRUE(screen.has_value());
        return screen.value_or(Vec2{});
    }
    // The mask pixel of that point, for a mask of `size` pixels.
    static Vec2 MaskOf(Vec2 local, Vec2 size) {
        return {(local.x / kLocalSize.x + 0.5f) * size.x, (local.y / kLocalSize.y + 0.5f) * size.y};
    }
    static double Scratched(RenderTarget& mask) {
        return static_cast<double>(mask.ReadMean()) * mask.width() * mask.height();
    }
    static double Disc() {
        const MaskBrush disc = MaskBrush::Disc(kBrush);
        return std::accumulate(disc.alpha.begin(), disc.alpha.end(), 0.0) / 255.0;
    }
};

// A tap lands under the finger and a stroke scratches along the finger's path, whichever way
// the surface is drawn, turned or scaled and whichever camera looks at it.
TEST_P(WorldSurfaceTest, TheFingerScratchesThePointOfTheSurfaceUnderIt) {
    const WorldCase& c = GetParam();
    const Camera& camera = MakeCamera(c.orthographic);
    ScratchArea& area =
        MakeArea(c.kind, c.place, c.knownPicture ? "known_surface" : "plain_surface");
    ScratchCard& card = SurfaceOf(area);
    RenderTarget& mask = card.MaskTarget();
    const Vec2 size = c.knownPicture ? Vec2{300, 150} : Vec2{400, 200};
    ASSERT_FALSE(card.isCanvasOverlay());
    ASSERT_EQ(mask.width(), static_cast<int>(size.x));
    ASSERT_EQ(mask.height(), static_cast<int>(size.y));

    const Vec2 tap{-1.2f, 0.4f};
    host().TouchDown(0, ScreenOf(camera, c.place, tap));
    host().RunFrames(1);
    host().TouchUp(0);
    host().RunFrames(2);
    const Vec2 at = MaskOf(tap, size);
    EXPECT_EQ(mask.ReadPixel(static_cast<int>(at.x), static_cast<int>(at.y)), 1);
    EXPECT_EQ(mask.ReadPixel(static_cast<int>(size.x - at.x), static_cast<int>(at.y)), 0);
    EXPECT_NEAR(Scratched(mask), Disc(), Disc() * 0.02);

    const Vec2 to{1.3f, -0.5f};
    host().Stroke({ScreenOf(camera, c.place, tap), ScreenOf(camera, c.place, to)}, kFingerSpeed);
    host().RunFrames(1);
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
        const Vec2 p = MaskOf({tap.x + (to.x - tap.x) * t, tap.y + (to.y - tap.y) * t}, size);
        EXPECT_EQ(mask.ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y)), 1) << t;
    }
    // Well off the path nothing was scratched.
    const Vec2 corner = MaskOf({1.8f, 0.9f}, size);
    EXPECT_EQ(mask.ReadPixel(static_cast<int>(corner.x), static_cast<int>(corner.y)), 0);
}

WorldPlace Place(Vec3 position, Vec3 euler = {}, Vec3 scale = {1, 1, 1}) {
    WorldPlace p;
    p.position = position;
    p.eulerAngles = euler;
    p.localScale = scale;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldSurfaceTest,
    ::testing::Values(
        WorldCase{"MeshFacingAPerspectiveCamera", ScratchCardRenderType::MeshSurface, false,
                  Place({0, 0, 0}), true},
        WorldCase{"SpriteFacingAnOrthographicCamera", ScratchCardRenderType::SpriteSurface, true,
                  Place({0, 0, 0}), false},
        WorldCase{"MeshTurnedUnderAnOrthographicCamera", ScratchCardRenderType::MeshSurface, true,
                  Place({0.5f, 0.2f, 2}, {0, 35, 0}), false},
        WorldCase{"SpriteTurnedAndScaledInPerspective", ScratchCardRenderType::SpriteSurface, false,
                  Place({-1, 0.5f, 6}, {20, -25, 10}, {1.5f, 1.2f, 1}), true},
        WorldCase{"MeshSeenFromBehindInPerspective", ScratchCardRenderType::MeshSurface, false,
                  Place({0, 0, 3}, {0, 180, 0}), true}),
    [](const ::testing::TestParamInfo<WorldCase>& info) { return info.param.name; });

// With the surface behind the camera no ray meets it: the finger scratches nothing, rather than
// a corner of the mask.
TEST_F(WorldSurfaceTest, AFingerWhoseRayMissesTheSurfaceScratchesNothing) {
    MakeCamera(false, {0, 180, 0});
    ScratchArea& area =
        MakeArea(ScratchCardRenderType::MeshSurface, Place({0, 0, 0}), "plain_surface");
    const Vec2 screen = loop().screenSize();
    host().Stroke({{screen.x * 0.2f, screen.y * 0.5f}, {screen.x * 0.8f, screen.y * 0.5f}},
                  kFingerSpeed);
    host().TouchDown(0, {screen.x * 0.5f, screen.y * 0.5f});
    host().RunFrames(1);
    host().TouchUp(0);
    host().RunFrames(2);
    EXPECT_EQ(SurfaceOf(area).MaskTarget().ReadMean(), 0);
    EXPECT_FALSE(sound_->scratching());
}

// The surface's own camera wins over the scene's main one.
TEST_F(WorldSurfaceTest, ASurfaceIsSeenThroughItsOwnCameraWhenItNamesOne) {
    MakeCamera(false, {0, 180, 0});  // the main camera looks away
    ScratchArea& area =
        MakeArea(ScratchCardRenderType::SpriteSurface, Place({0, 0, 0}), "plain_surface");
    HostObject& own = loop().CreateObject("SurfaceCamera");
    own.AddComponent<WorldTransform>().position = {0, 0, -10};
    Camera& camera = own.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 3;
    SurfaceOf(area).MainCamera = &camera;
    host().TouchDown(0, ScreenOf(camera, Place({0, 0, 0}), {0, 0}));
    host().RunFrames(1);
    host().TouchUp(0);
    host().RunFrames(2);
    EXPECT_EQ(SurfaceOf(area).MaskTarget().ReadPixel(200, 100), 1);
}

}  // namespace
}  // namespace pw
