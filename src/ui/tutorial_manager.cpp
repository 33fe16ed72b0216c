/*
 * Runs the tutorial: the manager plays the item whose index is the step number in the save, and
 * the item points at its target until the step is done. An item waits for its focus points to
 * stand still, shows shade, cut-out and explanation, then waits for completion; a popup over the
 * target hides it all and starts the round again. CompleteStep advances the saved number, and the
 * item's closing callback leads to OnStepDone, which plays whatever step the save then holds. The
 * noTouch blocker is on while a step appears or closes, so taps reach the game only during the
 * wait.
 */
#include "ui/tutorial_manager.h"

#include <algorithm>
#include <cmath>

#include "core/animation_curve_holder.h"
#include "host/screen_space.h"
#include "host/tween.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

constexpr float kFadeInSeconds = 0.3f;
constexpr float kFadeOutSeconds = 0.2f;
constexpr float kExplanationInSeconds = 0.5f;
constexpr float kExplanationOutSeconds = 0.2f;
// Used both for the wait after a step's fade-out and for the delay before its item goes off. It
// has to stay longer than the fade-out times above, or parts would vanish halfway.
constexpr double kCloseSeconds = 0.5;

// Points into the live save, so writing through it changes the player's progress. It is null until
// a save exists, and callers fetch it anew each time instead of keeping it.
std::int32_t* SavedStep() {
    auto* saves = SaveManager::instance();
    SaveObject* object = saves != nullptr ? saves->saveObject() : nullptr;
    return object != nullptr ? &object->playerProfile.tutorialStep : nullptr;
}

// The open popup the object is on, if any (screen windows are no popups of the list).
BasePopup* PopupOf(const HostObject& object, const std::vector<BasePopup*>& open) {
    // The walk begins at the object itself. A popup component that is not in `open` is passed
    // over, and the search goes on upwards.
    for (const HostObject* o = &object; o != nullptr; o = o->parent()) {
        auto* popup = o->GetComponent<BasePopup>();
        if (popup != nullptr && std::find(open.begin(), open.end(), popup) != open.end()) {
            return popup;
        }
    }
    return nullptr;
}

// True for the object that has the delayed focus component and for everything below it.
bool PlacedAtRunTime(const HostObject& object) {
    for (const HostObject* o = &object; o != nullptr; o = o->parent()) {
        if (o->GetComponent<TutorialDelayedFocusPoint>() != nullptr) {
            return true;
        }
    }
    return false;
}

// A point can be shown once a person can see it: one on a popup when that popup is the newest
// and fully there, one elsewhere when no popup covers the screen. Points placed at run time
// are placed where they are needed.
bool CanBeShown(const TutorialFocusPoint& point) {
    if (!point.isActiveAndEnabled()) {
        return false;
    }
    if (PlacedAtRunTime(point.gameObject())) {
        return true;
    }
    auto* factory = PopupFactory::instance();
    // Without a factory no popup counts as open, so points elsewhere on the screen can be shown.
    const std::vector<BasePopup*> open =
        factory != nullptr ? factory->activePopups() : std::vector<BasePopup*>{};
    // The last entry is the newest popup. With A and then B open, a point on B can be shown and a
    // point on A has to wait until B is gone.
    if (BasePopup* owner = PopupOf(point.gameObject(), open)) {
        return !open.empty() && open.back() == owner && !owner->hiding();
    }
    return open.empty() || point.evenUnderPopups;
}

// The result follows the order of the roots and of the search below each. TutorialDoubleItem
// relies on the order: the first point gets mask1, the second mask2.
std::vector<TutorialFocusPoint*> FindFocusPoints(FrameLoop& loop, TutorialStep step) {
    std::vector<TutorialFocusPoint*> found;
    for (const auto& root : loop.roots()) {
        for (TutorialFocusPoint* point : root->GetComponentsInChildren<TutorialFocusPoint>()) {
            if (point->step == step && CanBeShown(*point)) {
                found.push_back(point);
            }
        }
    }
    return found;
}

// Where the points lie on the screen, to tell whether they still move.
std::vector<float> Placement(const std::vector<TutorialFocusPoint*>& points) {
    // Four numbers per point: the centre and the size in screen pixels. A point that appears or
    // goes changes the length, so that also counts as movement.
    std::vector<float> out;
    for (const TutorialFocusPoint* point : points) {
        const ScreenRect rect = ScreenRectOf(point->gameObject());
        const Vec2 centre = rect.Centre();
        const Vec2 scale = ScreenScale(rect);
        out.insert(out.end(), {centre.x, centre.y, rect.size.x * scale.x, rect.size.y * scale.y});
    }
    return out;
}

// Does nothing when the object is already gone, so callers need not check each optional part.
void SetShown(const std::weak_ptr<HostObject>& object, bool on) {
    if (auto o = object.lock()) {
        o->SetActive(on);
    }
}

}  // namespace

// A number outside the enum also ends up as "StepInvalid".
std::string_view TutorialStepName(TutorialStep step) {
    switch (step) {
        case TutorialStep::StepClickCardPreview:
            return "StepClickCardPreview";
        case TutorialStep::StepScratchWinning:
            return "StepScratchWinning";
        case TutorialStep::StepScratchMyNumbers:
            return "StepScratchMyNumbers";
        case TutorialStep::StepShowWinningNumbers:
            return "StepShowWinningNumbers";
        case TutorialStep::StepClickVictoryButton:
            return "StepClickVictoryButton";
        case TutorialStep::StepClickNextCard:
            return "StepClickNextCard";
        case TutorialStep::StepInvalid:
            break;
    }
    return "StepInvalid";
}

// --- manager ---------------------------------------------------------------------------------

bool TutorialManager::IsPlaying() const {
    // A saved step equal to the number of items means the tutorial is finished. With six items, 5
    // still plays and 6 does not.
    const std::int32_t* step = SavedStep();
    return isEnabled && step != nullptr && *step < static_cast<std::int32_t>(items.size());
}

std::int32_t TutorialManager::GetCurrentStep() const {
    const std::int32_t* step = SavedStep();
    return step != nullptr ? *step : 0;
}

void TutorialManager::CompleteStep(TutorialStep referenceStep) {
    std::int32_t* step = SavedStep();
    // The number moves only when the reference is the saved step and no completion is pending. A
    // second call before the flag is cleared thus cannot skip a step: saved 2 becomes 3 once, not
    // 4.
    if (!isStepCompleted && step != nullptr && static_cast<std::int32_t>(referenceStep) == *step) {
        ++*step;
        SaveManager::instance()->RequestSave();
    }
    isStepCompleted = true;
}

// Hands the highlights to the first root that has a delayed focus component and returns false when
// there is none.
bool TutorialManager::ActivateSpecialSteps(const std::vector<HostObject*>& highlights) {
    isStepCompleted = false;
    for (const auto& root : loop().roots()) {
        if (auto* delayed = root->GetComponentInChildren<TutorialDelayedFocusPoint>(true)) {
            delayed->Activate(highlights);
            return true;
        }
    }
    return false;
}

// Null before the first step has started and after the last has ended, when PlayStep sets playing_
// to -1.
TutorialItem* TutorialManager::currentItem() const {
    if (playing_ < 0 || playing_ >= static_cast<std::int32_t>(items.size())) {
        return nullptr;
    }
    return items[static_cast<std::size_t>(playing_)].get();
}

void TutorialManager::Start() {
    if (isEnabled) {
        StartRoutine(Begin());
    }
}

FrameRoutine TutorialManager::Begin() {
    // The save may not be there yet when the component starts, and reading too early would give
    // step 0 and replay the tutorial from its beginning.
    co_await Until([] { return SaveManager::exists() && SavedStep() != nullptr; });
    PlayStep(GetCurrentStep());
}

void TutorialManager::PlayStep(std::int32_t k) {
    if (k < 0 || k >= static_cast<std::int32_t>(items.size())) {
        playing_ = -1;
        return;
    }
    playing_ = k;
    if (TutorialItem* item = items[static_cast<std::size_t>(k)].get()) {
        // The same step can be played again while its item still waits to switch itself off.
        // Unless that is cancelled, the item would vanish half a second into the new showing.
        item->CancelDeactivate();
        item->gameObject().SetActive(true);
    }
    StartRoutine(ShowStep(k));
}

FrameRoutine TutorialManager::ShowStep(std::int32_t k) {
    co_await EndOfFrame{};
    TutorialItem* item = items[static_cast<std::size_t>(k)].get();
    if (item == nullptr) {
        co_return;
    }
    const ComponentRef<TutorialManager> self(this);
    // The callbacks hold a checked reference, since the item may outlive the manager. With the
    // manager gone the step counts as completed, so the item closes instead of waiting on.
    item->ShowTutorial([self] { return self ? self->IsCompleted() : true; },
                       [self, k] {
                           if (TutorialManager* manager = self.get()) {
                               manager->OnStepDone(k);
                           }
                       });
}

void TutorialManager::OnStepDone(std::int32_t k) {
    // Deactivate comes before PlayStep because PlayStep may choose this same item and then has to
    // cancel the switch-off. Otherwise the old item lingers behind its blocker while the next one
    // starts.
    if (TutorialItem* item = items[static_cast<std::size_t>(k)].get()) {
        item->Deactivate();
    }
    ResetStep();
    PlayStep(GetCurrentStep());
}

// --- focus points and overlay ----------------------------------------------------------------

void TutorialDelayedFocusPoint::Activate(const std::vector<HostObject*>& highlights) {
    // Point i goes over highlight i. With too few highlights, or a null one, the point is still
    // switched on but keeps its place and size.
    const ComponentRef<TutorialFocusPoint>* points[] = {&point1, &point2};
    for (std::size_t i = 0; i < 2; ++i) {
        TutorialFocusPoint* point = points[i]->get();
        if (point == nullptr) {
            continue;
        }
        point->gameObject().SetActive(true);
        if (i >= highlights.size() || highlights[i] == nullptr) {
            continue;
        }
        // Where the object is on the screen, as a share of it, in the canvas's units around
        // its centre.
        const Vec2 screen = loop().screenSize();
        const Vec2 at = ScreenPosition(*highlights[i]);
        // A scale of zero or less is replaced by 1, as it is a divisor below.
        const float scale = loop().canvasScaleFactor() > 0 ? loop().canvasScaleFactor() : 1.0f;
        const Vec2 canvas{screen.x / scale, screen.y / scale};
        RectTransform& rt = point->gameObject().rect();
        rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
        // On a 1080 by 1920 screen at scale 2 the canvas is 540 by 960. A target at (810, 960)
        // gives 0.75 * 540 - 270 = 135 across and 0.5 * 960 - 480 = 0 up.
        rt.anchoredPosition = {at.x / screen.x * canvas.x - canvas.x / 2,
                               at.y / screen.y * canvas.y - canvas.y / 2};
        const ScreenRect target = ScreenRectOf(*highlights[i]);
        const Vec2 size = ScreenScale(target);
        // Its own units times the screen scale give pixels; dividing by the canvas scale gives
        // canvas units.
        rt.sizeDelta = {target.size.x * size.x / scale, target.size.y * size.y / scale};
    }
}

// The shade takes touches everywhere except inside a cut-out that is switched on, where false lets
// the touch through to the target. A cut-out that is off or gone makes no hole.
bool InvertedMaskImage::IsRaycastLocationValid(Vec2 screen) const {
    for (const auto& weak : masks) {
        if (auto mask = weak.lock();
            mask && mask->activeInHierarchy() && ScreenRectOf(*mask).Contains(screen)) {
            return false;
        }
    }
    return true;
}

// --- moving hand -----------------------------------------------------------------------------

void MovingHand::OnEnable() {
    // The path is read afresh each time the hand is enabled. The container is left out because the
    // waypoints are its children and their positions are relative to it.
    positions_.clear();
    const auto self = container.lock();
    for (const auto& weak : positionRTs) {
        if (auto waypoint = weak.lock(); waypoint && waypoint != self) {
            positions_.push_back(waypoint->rect().anchoredPosition);
        }
    }
    SetShown(ripple, false);
    if (auto hand = handImage.lock()) {
        Tween::SetAlpha(*hand, 0);
    }
    canClose = false;
    StartRoutine(AllowClosing());
    StartRoutine(Move());
}

// For two frames a touch cannot close the hand, so the tap that brought up the step does not
// remove it at once.
FrameRoutine MovingHand::AllowClosing() {
    co_await NextFrame{};
    co_await NextFrame{};
    canClose = true;
    SetUpdateEnabled(true);
}

void MovingHand::Update() {
    const PointerInput& input = loop().pointers();
    bool touched = false;
    for (const Touch& touch : input.touches()) {
        touched |= touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved ||
                   touch.phase == TouchPhase::Stationary;
    }
    // The mouse button counts only when there are no touches. Ended or cancelled touches do not
    // close the hand.
    if (input.touches().empty()) {
        touched = input.GetMouseButtonDown();
    }
    if (canClose && touched) {
        // Switched off first, so Update does not ask for the destruction twice.
        SetUpdateEnabled(false);
        gameObject().Destroy();
    }
}

FrameRoutine MovingHand::Move() {
    if (delay > 0) {
        co_await Seconds{delay};
    }
    if (positions_.empty()) {
        co_return;
    }
    while (true) {
        // Looked up again each round, so the loop ends once the hand picture is gone.
        auto hand = handImage.lock();
        if (!hand) {
            co_return;
        }
        hand->rect().anchoredPosition = positions_.front();
        StartRoutine(Tween::Fade(handImage, 0, 1, 0.2f));
        co_await Seconds{0.2};
        SetShown(ripple, true);
        for (std::size_t i = 1; i < positions_.size(); ++i) {
            const Vec2 from = positions_[i - 1], to = positions_[i];
            const float dx = to.x - from.x, dy = to.y - from.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Two waypoints at the same place give length 0; the zero direction avoids dividing by
            // it.
            const Vec2 direction = length > 0 ? Vec2{dx / length, dy / length} : Vec2{0, 0};
            float elapsed = 0;
            while (true) {
                co_await NextFrame{};
                const float dt = static_cast<float>(loop().deltaTime());
                elapsed += dt;
                const float covered = elapsed * speed;
                const Vec2 at{from.x + direction.x * covered, from.y + direction.y * covered};
                hand->rect().anchoredPosition = at;
                const float leftX = to.x - at.x, leftY = to.y - at.y;
                // A leg ends when its length is covered or when no more than two frames of travel
                // are left. At speed 200 and 60 frames a second that is about 6.7 units. The hand
                // is not snapped to the end; the next leg starts from the exact waypoint.
                if (covered >= length ||
                    std::sqrt(leftX * leftX + leftY * leftY) <= 2 * dt * speed) {
                    break;
                }
            }
        }
        co_await Seconds{0.3};
        SetShown(ripple, false);
        StartRoutine(Tween::Fade(handImage, 1, 0, 0.2f));
        // Waits out the fade started above, so the hand is invisible before it jumps back to the
        // first waypoint.
        co_await Seconds{0.2};
        co_await Seconds{delayBetween};
    }
}

// --- items -----------------------------------------------------------------------------------

void TutorialItem::Awake() {
    // Only steps that end with a tap have a button. The waiting() check drops taps made while the
    // step still appears or already closes.
    if (Button* button = continueButton.get()) {
        const ComponentRef<TutorialItem> self(this);
        button->onClick.AddListener([self] {
            if (TutorialItem* item = self.get(); item != nullptr && item->waiting()) {
                item->CompleteStep(item->step);
            }
        });
    }
}

void TutorialItem::ShowTutorial(std::function<bool()> isCompleted,
                                std::function<void()> onCompleted) {
    // An item can be shown more than once, so what the last showing left behind is cleared before
    // the new routine starts.
    SetShown(blingContianer, false);
    SetShown(mask, false);
    waiting_ = false;
    searching_ = true;
    isCompleted_ = std::move(isCompleted);
    onCompleted_ = std::move(onCompleted);
    focus_.clear();
    StartRoutine(Show());
}

void TutorialItem::CompleteStep(TutorialStep reference) {
    if (auto* manager = TutorialManager::instance()) {
        manager->CompleteStep(reference);
    }
}

// Lays the frame over the target even when the two have different parents and scales, by going
// through screen coordinates. If the parent is missing or cannot be mapped back, the frame keeps
// its old place.
void TutorialItem::PlaceOver(HostObject& frame, const HostObject& target) {
    const ScreenRect over = ScreenRectOf(target);
    const Vec2 centre = over.Centre();
    const Vec2 scale = ScreenScale(over);
    HostObject* parent = frame.parent();
    const ScreenRect space = parent != nullptr ? ScreenRectOf(*parent) : ScreenRect{};
    const Vec2 parentScale = ScreenScale(space);
    Vec2 local;
    if (parent == nullptr || !space.toScreen.Unapply(centre, local) || parentScale.x <= 0 ||
        parentScale.y <= 0) {
        return;
    }
    RectTransform& rt = frame.rect();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 0.5f};
    // With anchors and pivot at the centre, the position is an offset from the parent's centre.
    // For a parent from (0, 0) with size (1000, 2000), a local point (750, 500) gives (250, -500).
    rt.anchoredPosition = {local.x - (space.min.x + space.size.x / 2),
                           local.y - (space.min.y + space.size.y / 2)};
    // A target 200 wide at scale 0.5 covers 100 pixels; under a parent at scale 2 that is a width
    // of 50.
    rt.sizeDelta = {over.size.x * scale.x / parentScale.x, over.size.y * scale.y / parentScale.y};
}

// Fades the direct children, each in its own routine, and does not wait for them. The dark overlay
// is left out because a fade to 1 would make its partly transparent black opaque.
FrameRoutine TutorialItem::FadeIn(std::weak_ptr<HostObject> object, float seconds) {
    if (auto o = object.lock()) {
        for (const auto& child : o->children()) {
            // The dark overlay keeps its own shade.
            if (child->GetComponent<InvertedMaskImage>() == nullptr) {
                StartRoutine(Tween::Fade(child->weak_from_this(), 0, 1, seconds));
            }
        }
    }
    co_return;
}

void TutorialItem::ScaleExplanation(float from, float to, float seconds, bool releasing) {
    if (Label* label = explanation.get()) {
        const EasingCurve curve = AnimationCurveHolder::GetCurve(
            releasing ? CurveTemplates::PopupRelease : CurveTemplates::PopupAnimation);
        StartRoutine(Tween::Scale(label->gameObject().weak_from_this(), {from, from, 1},
                                  {to, to, 1}, seconds, curve));
    }
}

// Ends when two looks in a row, kLookAgainSeconds apart, find the same placement, so at least one
// pause passes even for a still target. While no point can be shown it keeps looking.
FrameRoutine TutorialItem::FindSettledPoints() {
    searching_ = true;
    std::vector<float> before;
    while (true) {
        const std::vector<TutorialFocusPoint*> points = FindFocusPoints(loop(), step);
        std::vector<float> now = Placement(points);
        // A target still moving into place (a sliding wheel, a popup scaling in) is waited for.
        if (!points.empty() && now == before) {
            break;
        }
        before = std::move(now);
        co_await Seconds{kLookAgainSeconds};
    }
    searching_ = false;
}

FrameRoutine TutorialItem::BuildUp() {
    // The blocker goes on before the delay, so the player cannot tap the game while the step is
    // about to appear.
    SetShown(noTouch, true);
    if (delay > 0) {
        co_await Seconds{delay};
    }
    SetShown(blingContianer, true);
    StartRoutine(FadeIn(blingContianer, kFadeInSeconds));
}

FrameRoutine TutorialItem::Show() {
    // A popup that comes over the target takes the overlay away until it has gone.
    do {
        co_await FindSettledPoints();
        co_await BuildUp();
        std::vector<TutorialFocusPoint*> points;
        // The target may have moved meanwhile (a popup settling).
        points = FindFocusPoints(loop(), step);
        // The points are searched again instead of kept from before the delay, since objects may
        // have moved or been destroyed during it.
        if (auto m = mask.lock()) {
            if (!points.empty()) {
                PlaceOver(*m, points.front()->gameObject());
                focus_ = {points.front()};
            }
            m->SetActive(true);
            StartRoutine(FadeIn(mask, kFadeInSeconds));
        }
        ScaleExplanation(0, 1, kExplanationInSeconds, false);
        // Lasts as long as the explanation takes to grow and longer than the fade-in; the blocker
        // stays on until WaitForCompletion lifts it.
        co_await Seconds{kExplanationInSeconds};
        co_await WaitForCompletion(false);
    } while (covered_);
}

// True as soon as one remembered point is gone or can no longer be shown. With no remembered
// points it is false, and only completion ends the wait.
bool TutorialItem::Covered() const {
    for (const auto& point : focus_) {
        if (!point || !CanBeShown(*point.get())) {
            return true;
        }
    }
    return false;
}

FrameRoutine TutorialItem::WaitForCompletion(bool keepBlockerOn) {
    SetShown(noTouch, keepBlockerOn);
    waiting_ = true;
    covered_ = false;
    co_await Until([this] { return (isCompleted_ && isCompleted_()) || Covered(); });
    waiting_ = false;
    // Completion is tested again because the wait can end for either reason; when both hold, the
    // step counts as done. Otherwise covered_ makes Show start over once the points can be seen
    // again.
    if (!(isCompleted_ && isCompleted_())) {
        covered_ = true;
        SetShown(blingContianer, false);
        SetShown(mask, false);
        SetShown(noTouch, false);
        focus_.clear();
        co_return;
    }
    // Nothing is tapped through the closing cut-out.
    SetShown(noTouch, true);
    if (auto m = mask.lock()) {
        for (const auto& child : m->children()) {
            StartRoutine(Tween::Fade(child->weak_from_this(), 1, 0, kFadeOutSeconds));
        }
    }
    ScaleExplanation(1, 0, kExplanationOutSeconds, true);
    // The fades take 0.2 seconds, so they are over before the mask goes off.
    co_await Seconds{kCloseSeconds};
    SetShown(mask, false);
    if (onCompleted_) {
        // Moved out before the call, so the running callback stays intact even if ShowTutorial
        // stores a new one, and it is not called twice.
        auto done = std::move(onCompleted_);
        done();
    }
}

void TutorialItem::Deactivate() {
    // The blocker covers the gap until the item is off; the handle is kept so that
    // CancelDeactivate can stop the routine.
    SetShown(noTouch, true);
    switchOff_ = StartRoutine(SwitchOffLater());
}

void TutorialItem::CancelDeactivate() {
    StopRoutine(switchOff_);
    SetShown(noTouch, false);
}

FrameRoutine TutorialItem::SwitchOffLater() {
    co_await Seconds{kCloseSeconds};
    // Cleared before the item goes off, so the blocker is not still on when the item is next
    // activated.
    SetShown(noTouch, false);
    gameObject().SetActive(false);
}

FrameRoutine TutorialDoubleItem::Show() {
    // A popup that comes over the target takes the overlay away until it has gone.
    do {
        co_await FindSettledPoints();
        co_await BuildUp();
        std::vector<TutorialFocusPoint*> points;
        points = FindFocusPoints(loop(), step);
        // Both cut-outs are children of `mask`, which is why that one is switched on only after
        // they are placed.
        const std::weak_ptr<HostObject> masks[] = {mask1, mask2};
        const std::weak_ptr<HostObject> shades[] = {shade1, shade2};
        focus_.clear();
        for (std::size_t i = 0; i < 2; ++i) {
            auto m = masks[i].lock();
            if (!m) {
                continue;
            }
            // With only one point found, the second cut-out stays off and makes no hole in the
            // shade.
            if (i < points.size()) {
                PlaceOver(*m, points[i]->gameObject());
                focus_.emplace_back(points[i]);
            }
            if (auto shade = shades[i].lock()) {
                // Each shade becomes a child of its cut-out. On a repeated round it is simply
                // given the same parent again.
                shade->SetParent(m.get());
            }
            m->SetActive(i < points.size());
            StartRoutine(FadeIn(masks[i], kFadeInSeconds));
        }
        SetShown(mask, true);
        ScaleExplanation(0, 1, kExplanationInSeconds, false);
        co_await WaitForCompletion(false);
    } while (covered_);
}

}  // namespace pw
