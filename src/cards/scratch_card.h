#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/frame_loop.h"
#include "host/render_target.h"
#include "host/widgets.h"
#include "host/world_space.h"

namespace pw {

class ScratchCard;

// The mask's size divisor.
enum class Quality : std::int32_t { High = 1, Medium = 2, Low = 4 };
// Stamping uncovers (Erase) or covers again (Restore).
enum class ScratchMode : std::int32_t { Erase = 0, Restore = 1 };

// Three corners with a texture coordinate each.
struct Triangle {
    std::array<Vec2, 3> points;
    std::array<Vec2, 3> uvs;
    // The barycentric blend of the corners' coordinates at a point of the triangle's plane.
    Vec2 GetUV(Vec2 point) const;
};

// Quads for surfaces drawn in the world.
struct MeshGenerator {
    // Four corners spanning `size`, shifted by -offset, with texture coordinates (0, 1), (1, 1),
    // (1, 0), (0, 0) and white corners: offset = size / 2 centres it on its object.
    static Mesh GenerateQuad(Vec2 size, Vec2 offset);
};

// Turns the pointers of each frame into scratch strokes: one slot for the mouse and one per
// finger. Each sample joins the newest point to one a sample or two older, so a quick finger
// leaves no gaps.
class ScratchCardInput {
  public:
    static constexpr int MaxTouchCount = 10;

    // A screen point in mask pixels; none when it does not meet the surface, and the sample is
    // dropped.
    std::function<std::optional<Vec2>(Vec2 screen)> OnScratch;
    std::function<void()> OnScratchStart;
    std::function<void(Vec2 start, Vec2 end)> OnScratchLine;
    std::function<void(Vec2 position)> OnScratchHole;

    std::array<bool, MaxTouchCount> isScratching{};
    std::array<bool, MaxTouchCount> isStartPosition{};
    std::array<Vec2, MaxTouchCount> eraseStartPositions{};
    std::array<Vec2, MaxTouchCount> eraseEndPositions{};
    Vec2 erasePosition;

    explicit ScratchCardInput(ScratchCard& card) : card_(card) {}

    // The input step of a frame.
    void Update();
    // The stamping pass: a line for each slot that moved, a hole for one that did not.
    void Scratch();
    bool IsScratching() const;
    // Every slot stops, as when the fingers leave.
    void Reset();

  private:
    void Began(int slot, Vec2 screen);
    void Held(int slot, Vec2 screen);
    void Ended(int slot);
    void TakeSample(int slot, Vec2 screen);
    void DecideSound(Vec2 screen) const;

    ScratchCard& card_;
};

// Stamps the brush into the mask: holes and lines of stamps, every quality divisor in mask
// pixels along a line.
class ScratchCardRenderer {
  public:
    explicit ScratchCardRenderer(ScratchCard& card) : card_(card) {}

    bool IsScratched = false;

    void ScratchHole(Vec2 position);
    void ScratchLine(Vec2 start, Vec2 end);
    void Fill(float value);

  private:
    // The stamp at a point in mask pixels; none when no corner lies on the mask.
    std::optional<MaskStamp> StampAt(Vec2 position) const;
    // The stamps i of a line of n whose centres lie close enough to the mask to touch it.
    std::pair<std::int64_t, std::int64_t> StampRange(Vec2 start, Vec2 end, std::int64_t n) const;

    ScratchCard& card_;
    std::vector<MaskStamp> batch_;
};

// A scratch surface: its mask, the mapping from the screen onto it and the per-frame driving of
// input and stamping. It sits on the surface object, so switching that off stops scratching.
class ScratchCard : public Component {
  public:
    // World surfaces are seen through it; the scene's main camera when none is set.
    ComponentRef<Camera> MainCamera;
    // The surface the player sees (one of the manager's three kinds): a UI picture, or a mesh or
    // sprite drawn in the world.
    std::weak_ptr<HostObject> Surface;
    Quality MaskQuality = Quality::High;
    // The brush picture; its blend follows the mode.
    std::shared_ptr<const MaskBrush> Eraser;
    Vec2 BrushScale{1, 1};
    bool InputEnabled = true;
    bool DelayInputForTutorial = false;
    // The surface picture shown through the mask.
    std::string SurfaceSprite;
    // With a surface picture that has clear parts: the opacity below which a pixel is nothing
    // to scratch, so the progress counts only the rest.
    std::optional<float> ProgressCutOff;
    // A world surface whose picture the host has no pixels of gets this many mask pixels per
    // world unit.
    static constexpr float kPixelsPerUnit = 100;

    ScratchCard();
    ~ScratchCard() override;

    ScratchMode Mode() const { return mode_; }
    void SetMode(ScratchMode mode) { mode_ = mode; }
    MaskBlend BlendOp() const {
        return mode_ == ScratchMode::Erase ? MaskBlend::Add : MaskBlend::ReverseSubtract;
    }

    // The whole mask scratched away, or covered again, now.
    void FillInstantly();
    void ClearInstantly();
    // Covered again at the next frame.
    void Clear();
    // A new mask, covered at the next frame.
    void ResetMask();
    void ScratchHole(Vec2 position);
    void ScratchLine(Vec2 start, Vec2 end);
    bool IsScratched() const { return renderer_.IsScratched; }
    bool IsScratching() const { return input_.IsScratching(); }

    // Made on first need.
    RenderTarget& MaskTarget();
    // Grows with every new mask.
    std::uint64_t maskGeneration() const { return maskGeneration_; }
    Vec2 boundsSize() const { return boundsSize_; }
    Vec2 imageSize() const { return imageSize_; }
    int qualityDivisor() const { return static_cast<int>(MaskQuality); }
    // The picture to show through the mask; the progress follows its clear parts when it cuts
    // them off.
    void SetSurfaceSprite(const std::string& sprite);
    // A screen point in mask pixels (before the quality divisor); none when the point does not
    // meet the surface's plane (a world surface seen edge-on or from behind the camera).
    std::optional<Vec2> ScreenToMask(Vec2 screen) const;
    bool isCanvasOverlay() const { return isCanvasOverlay_; }
    // A screen point inside the surface's rectangle.
    bool OnSurface(Vec2 screen) const;
    ScratchCardInput& input() { return input_; }

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Measure();
    void MeasureWorld(const HostObject& surface);
    void ApplyCutOff();
    const HostObject& SurfaceObject() const;
    const Camera* SeenThrough() const;
    // The point in mask pixels, or none off the surface's plane.
    std::optional<Vec2> WorldToMask(Vec2 screen) const;

    ScratchMode mode_ = ScratchMode::Erase;
    Vec2 boundsSize_;
    Vec2 imageSize_;
    bool isCanvasOverlay_ = true;
    bool isFirstFrame_ = true;
    std::uint64_t lastFrameId_ = 0;
    Triangle triangle_;
    ScratchCardInput input_;
    ScratchCardRenderer renderer_;
    std::unique_ptr<RenderTarget> mask_;
    std::uint64_t maskGeneration_ = 0;
};

// The share of the mask scratched away, measured in frames in which the mask changed.
class EraseProgress : public Component {
  public:
    ComponentRef<ScratchCard> Card;
    ListenersOf<float> OnProgress;
    ListenersOf<float> OnCompleted;
    float currentProgress = 0;
    bool isCompleted = false;

    float GetProgress() const { return currentProgress; }
    void ResetProgress() { isCompleted = false; }

  protected:
    void Start() override;
    void Update() override;

  private:
    ScratchMode scratchMode_ = ScratchMode::Erase;
    // The mask last measured and its version then: a new mask counts its versions afresh.
    std::uint64_t measuredMask_ = 0;
    std::uint64_t measured_ = 0;
};

}  // namespace pw
