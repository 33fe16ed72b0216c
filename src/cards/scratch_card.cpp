#include "cards/scratch_card.h"

#include <cmath>

#include "host/screen_space.h"
#include "ui/sound_manager.h"

namespace pw {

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

// --- input -------------------------------------------------------------------------------------

void ScratchCardInput::Update() {
    if (!card_.InputEnabled) {
        return;
    }
    const PointerInput& pointers = card_.loop().pointers();
    if (pointers.touchSupported() && pointers.touchCount() > 0) {
        for (const Touch& touch : pointers.touches()) {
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

void ScratchCardInput::TakeSample(int slot, Vec2 screen) {
    erasePosition = OnScratch ? OnScratch(screen) : screen;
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
    const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy)) / card_.qualityDivisor();
    batch_.clear();
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        if (auto stamp = StampAt({start.x + dx * t, start.y + dy * t})) {
            batch_.push_back(*stamp);
        }
    }
    if (!batch_.empty()) {
        card_.MaskTarget().DrawStamps(batch_, *card_.Eraser, card_.BlendOp());
    }
    IsScratched = true;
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

void ScratchCard::Measure() {
    // A picture of the UI: its rectangle is both the mask's pixels and, times its scale on the
    // screen, the bounds on the screen. The other surface kinds are laid out the same way here.
    const ScreenRect rect = ScreenRectOf(SurfaceObject());
    const Vec2 scale = ScreenScale(rect);
    imageSize_ = rect.size;
    boundsSize_ = {rect.size.x * scale.x, rect.size.y * scale.y};
    isCanvasOverlay_ = true;
    triangle_.points = {Vec2{-boundsSize_.x / 2, -boundsSize_.y / 2},
                        Vec2{-boundsSize_.x / 2, boundsSize_.y / 2},
                        Vec2{boundsSize_.x / 2, boundsSize_.y / 2}};
    triangle_.uvs = {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}};
}

RenderTarget& ScratchCard::MaskTarget() {
    if (!mask_) {
        Measure();
        const int divisor = qualityDivisor();
        mask_ = loop().platform().CreateRenderTarget(static_cast<int>(imageSize_.x) / divisor,
                                                     static_cast<int>(imageSize_.y) / divisor);
    }
    return *mask_;
}

Vec2 ScratchCard::ScreenToMask(Vec2 screen) const {
    const ScreenRect rect = ScreenRectOf(SurfaceObject());
    Vec2 local;
    if (!rect.toScreen.Unapply(screen, local) || rect.size.x <= 0 || rect.size.y <= 0) {
        return {0, 0};
    }
    // From the rectangle's lower-left corner, in the mask's pixels before the quality divisor.
    return {(local.x - rect.min.x) * imageSize_.x / rect.size.x,
            (local.y - rect.min.y) * imageSize_.y / rect.size.y};
}

bool ScratchCard::OnSurface(Vec2 screen) const {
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
    mask_.reset();
    MaskTarget();
    isFirstFrame_ = true;
}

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
    if (mask.version() == measured_ || isCompleted) {
        return;
    }
    measured_ = mask.version();
    currentProgress = mask.ReadMean();
    if (OnProgress.listenerCount() == 0) {
        return;
    }
    OnProgress.Invoke(currentProgress);
    const float done = scratchMode_ == ScratchMode::Erase ? 1.0f : 0.0f;
    if (currentProgress == done) {
        OnCompleted.Invoke(currentProgress);
        isCompleted = true;
    }
}

}  // namespace pw
