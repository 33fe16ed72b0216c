/*
 * Turns pointer input into brush stamps on a mask and measures how much of it has been scratched.
 * Each frame ScratchCard::Update lets the input sample pointers into per-slot segments through
 * ScreenToMask, applies a pending clear, then has Scratch hand the segments to the renderer, which
 * draws stamps into MaskTarget. MaskTarget creates the mask on first use and calls Measure, whose
 * sizes the coordinate mapping depends on, so Start requests it before updates begin. Positions
 * stay in picture pixels, before the quality divisor. EraseProgress reads the mean again when the
 * mask's generation or version has changed.
 */
#include "cards/scratch_card.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/screen_space.h"
#include "ui/sound_manager.h"

namespace pw {

// Weighs the uvs by the barycentric weights of p. These may fall outside 0..1, so the same mapping
// also covers the quad's other half: with Measure's points for bounds 4 by 2, p (2, -1) gets
// weights 1, -1, 1 and uv (1, 0).
Vec2 Triangle::GetUV(Vec2 p) const {
    const Vec2 a = points[0], b = points[1], c = points[2];
    const float det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    if (det == 0) {
        return uvs[0];
    }
    const float wa = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / det;
    const float wb = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / det;
    const float wc = 1 - wa - wb;
    return {uvs[0].x * wa + uvs[1].x * wb + uvs[2].x * wc,
            uvs[0].y * wa + uvs[1].y * wb + uvs[2].y * wc};
}

// The quad spans -offset to size - offset, so an offset of half the size centres it. Vertices run
// clockwise from the top left, and uv follows the same order.
Mesh MeshGenerator::GenerateQuad(Vec2 size, Vec2 offset) {
    Mesh mesh;
    mesh.vertices = {Vec3{-offset.x, size.y - offset.y, 0},
                     Vec3{size.x - offset.x, size.y - offset.y, 0},
                     Vec3{size.x - offset.x, -offset.y, 0}, Vec3{-offset.x, -offset.y, 0}};
    mesh.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    mesh.colors.assign(4, Color{});
    mesh.triangles = {0, 1, 2, 2, 3, 0};
    return mesh;
}

// --- input -------------------------------------------------------------------------------------

void ScratchCardInput::Update() {
    if (!card_.InputEnabled) {
        return;
    }
    const PointerInput& pointers = card_.loop().pointers();
    if (pointers.touchSupported() && pointers.touchCount() > 0) {
        for (const Touch& touch : pointers.touches()) {
            // Slot 0 is the mouse's, so finger 0 takes slot 1. An id without a slot is skipped
            // before it can index the arrays.
            const int slot = touch.fingerId + 1;
            if (slot < 0 || slot >= MaxTouchCount) {
                continue;
            }
            switch (touch.phase) {
                case TouchPhase::Began:
                    Began(slot, touch.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    Held(slot, touch.position);
                    break;
                case TouchPhase::Ended:
                case TouchPhase::Canceled:
                    Ended(slot);
                    break;
            }
        }
        return;
    }
    if (pointers.GetMouseButtonDown()) {
        Began(0, pointers.mousePosition());
    } else if (pointers.GetMouseButton()) {
        Held(0, pointers.mousePosition());
    }
    if (pointers.GetMouseButtonUp()) {
        Ended(0);
    }
}

void ScratchCardInput::Began(int slot, Vec2 screen) {
    DecideSound(screen);
    // Makes TakeSample put both ends at the new point, so a new press is not joined to the slot's
    // previous stroke.
    isScratching[slot] = false;
    isStartPosition[slot] = true;
    TakeSample(slot, screen);
}

void ScratchCardInput::Held(int slot, Vec2 screen) {
    TakeSample(slot, screen);
    DecideSound(screen);
}

void ScratchCardInput::Ended(int slot) {
    isScratching[slot] = false;
    if (SoundManager* sound = SoundManager::instance()) {
        sound->StopScratchingSound();
    }
}

// Keeps a segment per slot from the newest point (start) back to an older one (end). The end moves
// up on every other sample: points P0, P1, P2, P3 give the segments P0-P0, P1-P0, P2-P1, P3-P1, so
// the stroke stays connected.
void ScratchCardInput::TakeSample(int slot, Vec2 screen) {
    const std::optional<Vec2> point = OnScratch ? OnScratch(screen) : screen;
    if (!point) {
        // Nothing under the finger: the next point that meets the surface joins the last one.
        return;
    }
    erasePosition = *point;
    if (isStartPosition[slot]) {
        eraseEndPositions[slot] = eraseStartPositions[slot];
    }
    eraseStartPositions[slot] = erasePosition;
    isStartPosition[slot] = !isStartPosition[slot];
    if (!isScratching[slot]) {
        eraseEndPositions[slot] = eraseStartPositions[slot];
        isScratching[slot] = true;
    }
}

// Asks OnSurface rather than using the sampled point, because ScreenToMask also returns points
// outside the picture.
void ScratchCardInput::DecideSound(Vec2 screen) const {
    if (!card_.OnSurface(screen)) {
        return;
    }
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlayScratchingSound();
    }
}

bool ScratchCardInput::IsScratching() const {
    for (bool on : isScratching) {
        if (on) {
            return true;
        }
    }
    return false;
}

void ScratchCardInput::Reset() {
    isScratching.fill(false);
    isStartPosition.fill(false);
}

void ScratchCardInput::Scratch() {
    // Cleared once per pass: a slot that stamps nothing must not hide what an earlier slot drew
    // in the same frame from the progress measurement.
    if (OnScratchStart) {
        OnScratchStart();
    }
    for (int slot = 0; slot < MaxTouchCount; ++slot) {
        if (!isScratching[slot]) {
            continue;
        }
        const Vec2 a = eraseStartPositions[slot], b = eraseEndPositions[slot];
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares the squared length, so ends closer than 0.00001 count as a resting pointer and
        // get one stamp instead of a line.
        if (dx * dx + dy * dy >= 1e-10f) {
            if (OnScratchLine) {
                OnScratchLine(a, b);
            }
        } else if (OnScratchHole) {
            // The slot's own point: the last sample may belong to another finger.
            OnScratchHole(a);
        }
    }
}

// --- renderer ----------------------------------------------------------------------------------

std::optional<MaskStamp> ScratchCardRenderer::StampAt(Vec2 p) const {
    const MaskBrush* brush = card_.Eraser.get();
    const Vec2 image = card_.imageSize();
    if (brush == nullptr || image.x <= 0 || image.y <= 0) {
        return std::nullopt;
    }
    const float w = static_cast<float>(brush->width) * card_.BrushScale.x;
    const float h = static_cast<float>(brush->height) * card_.BrushScale.y;
    // Position and size are fractions of the picture, so the mask's resolution does not matter
    // here. With a 200 by 100 picture and a 40 by 20 brush at scale 1, p (0, 50) gives min (-0.1,
    // 0.4) and size (0.2, 0.2); two corners lie inside, so the stamp is kept.
    MaskStamp s{{(p.x - w / 2) / image.x, (p.y - h / 2) / image.y}, {w / image.x, h / image.y}};
    const auto inside = [](float x, float y) { return x >= 0 && x <= 1 && y >= 0 && y <= 1; };
    const float x1 = s.min.x + s.size.x, y1 = s.min.y + s.size.y;
    if (!inside(s.min.x, s.min.y) && !inside(x1, s.min.y) && !inside(s.min.x, y1) &&
        !inside(x1, y1)) {
        return std::nullopt;
    }
    return s;
}

void ScratchCardRenderer::ScratchHole(Vec2 position) {
    if (auto stamp = StampAt(position)) {
        card_.MaskTarget().DrawStamps({&*stamp, 1}, *card_.Eraser, card_.BlendOp());
        IsScratched = true;
    }
}

void ScratchCardRenderer::ScratchLine(Vec2 start, Vec2 end) {
    const float dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // One step per qualityDivisor whole pixels: length 10.7 with divisor 2 gives n = 5 and t = 0,
    // 0.2 and so on to 0.8. The far end is left out, and a line shorter than the divisor gets no
    // stamps. The cap keeps the cast within the integer's range.
    const std::int64_t n =
        static_cast<std::int64_t>(std::min(length, 1e15)) / card_.qualityDivisor();
    batch_.clear();
    // Only the part of the line whose stamps can reach the mask: a segment from a far-off point
    // (a world surface seen at a grazing angle) is not walked stamp by stamp.
    const auto [first, last] = StampRange(start, end, n);
    for (std::int64_t i = first; i <= last; ++i) {
        // In double: far-off ends would leave a float step between stamps wider than the mask.
        const double t = static_cast<double>(i) / static_cast<double>(n);
        if (auto stamp = StampAt(
                {static_cast<float>(start.x + dx * t), static_cast<float>(start.y + dy * t)})) {
            batch_.push_back(*stamp);
        }
    }
    if (!batch_.empty()) {
        card_.MaskTarget().DrawStamps(batch_, *card_.Eraser, card_.BlendOp());
    }
    IsScratched = true;
}

// Clips the line's parameter t to the picture grown by half a brush and turns it into inclusive
// stamp indices; {0, -1} means none. For a picture 200 wide, a brush 40 wide and a level line
// across it from x -1020 to 1028 with n 2048, t runs from 1000/2048 to 1240/2048 and the result is
// 999 to 1241.
std::pair<std::int64_t, std::int64_t> ScratchCardRenderer::StampRange(Vec2 start, Vec2 end,
                                                                      std::int64_t n) const {
    const MaskBrush* brush = card_.Eraser.get();
    if (n <= 0 || brush == nullptr) {
        return {0, -1};
    }
    // The centres whose stamps may touch the mask lie within half a stamp of it.
    const double hw = static_cast<double>(brush->width) * std::fabs(card_.BrushScale.x) / 2;
    const double hh = static_cast<double>(brush->height) * std::fabs(card_.BrushScale.y) / 2;
    const Vec2 image = card_.imageSize();
    double t0 = 0, t1 = 1;
    const auto clip = [&](double from, double delta, double lo, double hi) {
        // A line parallel to this axis is wholly inside the band or wholly outside. Crossing t0
        // and t1 marks the latter, and the other clip cannot undo it, as it only raises t0 and
        // lowers t1.
        if (delta == 0) {
            if (from < lo || from > hi) {
                t0 = 1, t1 = 0;
            }
            return;
        }
        double a = (lo - from) / delta, b = (hi - from) / delta;
        if (a > b) {
            std::swap(a, b);
        }
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    };
    clip(start.x, static_cast<double>(end.x) - start.x, -hw, image.x + hw);
    clip(start.y, static_cast<double>(end.y) - start.y, -hh, image.y + hh);
    if (t0 > t1) {
        return {0, -1};
    }
    const double count = static_cast<double>(n);
    // One stamp of slack on either side against rounding; StampAt decides each one.
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(t0 * count) - 1));
    const auto last = static_cast<std::int64_t>(std::min(count - 1, std::ceil(t1 * count) + 1));
    return {first, last};
}

void ScratchCardRenderer::Fill(float value) {
    card_.MaskTarget().Clear(value);
    IsScratched = true;
}

// --- card --------------------------------------------------------------------------------------

ScratchCard::ScratchCard() : input_(*this), renderer_(*this) {
    input_.OnScratch = [this](Vec2 screen) { return ScreenToMask(screen); };
    input_.OnScratchStart = [this] { renderer_.IsScratched = false; };
    input_.OnScratchLine = [this](Vec2 a, Vec2 b) { renderer_.ScratchLine(a, b); };
    input_.OnScratchHole = [this](Vec2 p) { renderer_.ScratchHole(p); };
}

ScratchCard::~ScratchCard() = default;

const HostObject& ScratchCard::SurfaceObject() const {
    if (auto surface = Surface.lock()) {
        return *surface;
    }
    return gameObject();
}

// Sets the sizes and the mapping mode that ScreenToMask and OnSurface rely on. MaskTarget runs it
// only while there is no mask, so a surface resized later is measured again through ResetMask.
void ScratchCard::Measure() {
    const HostObject& surface = SurfaceObject();
    if (surface.GetComponent<MeshRenderer>() != nullptr ||
        surface.GetComponent<SpriteRenderer>() != nullptr) {
        MeasureWorld(surface);
    } else {
        // A picture of the UI: its rectangle is both the mask's pixels and, times its scale on
        // the screen, the bounds on the screen.
        const ScreenRect rect = ScreenRectOf(surface);
        const Vec2 scale = ScreenScale(rect);
        imageSize_ = rect.size;
        boundsSize_ = {rect.size.x * scale.x, rect.size.y * scale.y};
        isCanvasOverlay_ = true;
    }
    triangle_.points = {Vec2{-boundsSize_.x / 2, -boundsSize_.y / 2},
                        Vec2{-boundsSize_.x / 2, boundsSize_.y / 2},
                        Vec2{boundsSize_.x / 2, boundsSize_.y / 2}};
    triangle_.uvs = {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}};
}

// Needs a MeshRenderer or a SpriteRenderer on the surface, as Measure checks: without a mesh the
// sprite is used with no null test. Bounds take the scale's absolute value, so a mirrored surface
// of width 2 at scale -1.5 measures 3.
void ScratchCard::MeasureWorld(const HostObject& surface) {
    isCanvasOverlay_ = false;
    Vec2 local;
    std::string picture;
    if (const auto* mesh = surface.GetComponent<MeshRenderer>()) {
        const Vec3 bounds = mesh->mesh.BoundsSize();
        local = {bounds.x, bounds.y};
        picture = mesh->texture;
    } else {
        const auto* sprite = surface.GetComponent<SpriteRenderer>();
        local = sprite->size;
        picture = sprite->sprite;
    }
    const WorldPlace place = WorldPlace::Of(surface);
    boundsSize_ = {local.x * std::fabs(place.localScale.x),
                   local.y * std::fabs(place.localScale.y)};
    const auto pixels = loop().platform().PictureOf(picture);
    if (pixels != nullptr && pixels->width > 0 && pixels->height > 0) {
        imageSize_ = {static_cast<float>(pixels->width), static_cast<float>(pixels->height)};
    } else {
        imageSize_ = {local.x * kPixelsPerUnit, local.y * kPixelsPerUnit};
    }
}

void ScratchCard::ApplyCutOff() {
    if (!mask_) {
        return;
    }
    const auto picture = ProgressCutOff ? loop().platform().PictureOf(SurfaceSprite) : nullptr;
    mask_->SetMeanCutOff(picture.get(), ProgressCutOff.value_or(0));
}

void ScratchCard::SetSurfaceSprite(const std::string& sprite) {
    const bool changed = sprite != SurfaceSprite;
    // Stored before ApplyCutOff, which looks the picture up by this name.
    SurfaceSprite = sprite;
    if (changed) {
        ApplyCutOff();
    }
}

// Creates the mask on first use or after ResetMask. Measure comes first because it sets the size:
// 301.5 by 200 with divisor 2 gives 150 by 100. The new generation tells EraseProgress that this
// is another mask even if its version matches the old one.
RenderTarget& ScratchCard::MaskTarget() {
    if (!mask_) {
        Measure();
        const int divisor = qualityDivisor();
        mask_ = loop().platform().CreateRenderTarget(static_cast<int>(imageSize_.x) / divisor,
                                                     static_cast<int>(imageSize_.y) / divisor);
        ++maskGeneration_;
        ApplyCutOff();
    }
    return *mask_;
}

const Camera* ScratchCard::SeenThrough() const {
    if (const Camera* camera = MainCamera.get()) {
        return camera;
    }
    return Camera::Main(loop());
}

// Gives a mask position for a world surface without limiting it to the picture; empty with no
// camera, no measured bounds or a ray that finds no plane.
std::optional<Vec2> ScratchCard::WorldToMask(Vec2 screen) const {
    const Camera* camera = SeenThrough();
    if (camera == nullptr || boundsSize_.x <= 0 || boundsSize_.y <= 0) {
        return std::nullopt;
    }
    const WorldPlace place = WorldPlace::Of(SurfaceObject());
    // The point of the surface's plane under the screen point: the camera's ray through it
    // meets the plane even when the surface is turned away from the camera.
    const Ray ray = camera->ScreenPointToRay(screen);
    const auto distance = RaycastPlane(ray, place.position, place.forward());
    if (!distance) {
        return std::nullopt;
    }
    const Vec3 local = place.InverseTransformPoint(ray.origin + ray.direction * *distance);
    // Back to the units of boundsSize_, which MeasureWorld scaled the same way.
    const Vec2 scaled{local.x * std::fabs(place.localScale.x),
                      local.y * std::fabs(place.localScale.y)};
    // Both branches agree up to rounding: with bounds 4 by 2 and a 400 by 200 picture, scaled (1,
    // 0) gives (300, 100) here and uv (0.75, 0.5) below.
    if (camera->orthographic) {
        return Vec2{(scaled.x + boundsSize_.x / 2) * imageSize_.x / boundsSize_.x,
                    (scaled.y + boundsSize_.y / 2) * imageSize_.y / boundsSize_.y};
    }
    const Vec2 uv = triangle_.GetUV(scaled);
    return Vec2{uv.x * imageSize_.x, uv.y * imageSize_.y};
}

std::optional<Vec2> ScratchCard::ScreenToMask(Vec2 screen) const {
    if (!isCanvasOverlay_) {
        return WorldToMask(screen);
    }
    // Read afresh on each call, so a rectangle moved or resized since Measure still maps onto the
    // mask's pixels.
    const ScreenRect rect = ScreenRectOf(SurfaceObject());
    Vec2 local;
    if (!rect.toScreen.Unapply(screen, local) || rect.size.x <= 0 || rect.size.y <= 0) {
        return std::nullopt;
    }
    // From the rectangle's lower-left corner, in the mask's pixels before the quality divisor.
    return Vec2{(local.x - rect.min.x) * imageSize_.x / rect.size.x,
                (local.y - rect.min.y) * imageSize_.y / rect.size.y};
}

bool ScratchCard::OnSurface(Vec2 screen) const {
    if (!isCanvasOverlay_) {
        const auto p = WorldToMask(screen);
        return p && p->x >= 0 && p->x <= imageSize_.x && p->y >= 0 && p->y <= imageSize_.y;
    }
    const ScreenRect rect = ScreenRectOf(SurfaceObject());
    Vec2 local;
    return rect.toScreen.Unapply(screen, local) && local.x >= rect.min.x &&
           local.x <= rect.min.x + rect.size.x && local.y >= rect.min.y &&
           local.y <= rect.min.y + rect.size.y;
}

void ScratchCard::Start() {
    MaskTarget();
    if (SoundManager* sound = SoundManager::instance()) {
        sound->CanStartScratchingSound();
    }
    SetUpdateEnabled(true);
}

void ScratchCard::Update() {
    const std::uint64_t frame = loop().frameCount();
    if (frame == lastFrameId_) {
        return;
    }
    lastFrameId_ = frame;
    input_.Update();
    // The pending clear runs before Scratch, so a stroke begun in this frame is not wiped.
    if (isFirstFrame_) {
        isFirstFrame_ = false;
        renderer_.Fill(0);
    }
    if (input_.IsScratching()) {
        input_.Scratch();
    } else {
        renderer_.IsScratched = false;
    }
}

void ScratchCard::OnDisable() {
    // A finger that leaves while the surface is hidden must not go on scratching when it shows.
    if (input_.IsScratching()) {
        input_.Reset();
        if (SoundManager* sound = SoundManager::instance()) {
            sound->StopScratchingSound();
        }
    }
}

void ScratchCard::FillInstantly() {
    // Drops a pending clear, which would otherwise wipe the fill on the next Update.
    isFirstFrame_ = false;
    renderer_.Fill(1);
}

void ScratchCard::ClearInstantly() {
    isFirstFrame_ = false;
    renderer_.Fill(0);
}

void ScratchCard::Clear() {
    isFirstFrame_ = true;
}

void ScratchCard::ResetMask() {
    // MaskTarget builds only when there is no mask, so dropping it forces new measurements and a
    // new generation.
    mask_.reset();
    MaskTarget();
    isFirstFrame_ = true;
}

// Takes picture pixels and draws at once, but a clear still pending from Clear or ResetMask wipes
// the stamp on the next Update.
void ScratchCard::ScratchHole(Vec2 position) {
    renderer_.ScratchHole(position);
}

void ScratchCard::ScratchLine(Vec2 start, Vec2 end) {
    renderer_.ScratchLine(start, end);
}

// --- progress ----------------------------------------------------------------------------------

void EraseProgress::Start() {
    if (ScratchCard* card = Card.get()) {
        scratchMode_ = card->Mode();
    }
    SetUpdateEnabled(true);
}

void EraseProgress::Update() {
    ScratchCard* card = Card.get();
    if (card == nullptr) {
        return;
    }
    if (card->Mode() != scratchMode_) {
        scratchMode_ = card->Mode();
        isCompleted = false;
    }
    RenderTarget& mask = card->MaskTarget();
    // Only a changed mask is measured again.
    if ((card->maskGeneration() == measuredMask_ && mask.version() == measured_) || isCompleted) {
        return;
    }
    // Recorded before the callbacks run, so a listener that draws on the mask gets its change
    // measured on the next Update.
    measuredMask_ = card->maskGeneration();
    measured_ = mask.version();
    // Kept even with no listeners, because ScratchArea polls it. Completion, however, is detected
    // only while something listens to OnProgress.
    currentProgress = mask.ReadMean();
    if (OnProgress.listenerCount() == 0) {
        return;
    }
    OnProgress.Invoke(currentProgress);
    // Erase mode completes at a mean of exactly 1, otherwise at exactly 0. Completion stops
    // further measuring until isCompleted is cleared, as a mode change does.
    const float done = scratchMode_ == ScratchMode::Erase ? 1.0f : 0.0f;
    if (currentProgress == done) {
        OnCompleted.Invoke(currentProgress);
        isCompleted = true;
    }
}

}  // namespace pw
