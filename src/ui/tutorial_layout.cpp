/*
 * Builds the object tree of the tutorial overlay and wires the components that run it.
 * BuildTutorialOverlay makes a full-screen root with the manager, then for each step layout an
 * item with its shade, cut-out, explanation and touch blocker, plus two focus points where a step
 * has two targets. Objects are built switched off and linked by weak references, and the root goes
 * on last. The order of the layouts matters, because the manager uses the saved step number as an
 * index into its items.
 */
#include "ui/tutorial_layout.h"

#include "ui/popup_layout.h"

namespace pw {
namespace {

// Anchors at the parent's corners with no size difference make the object follow the parent's
// size.
HostObject& FullScreen(HostObject& parent, const std::string& name) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchorMin = {0, 0};
    o.rect().anchorMax = {1, 1};
    o.rect().sizeDelta = {0, 0};
    return o;
}

// The cut-out starts switched off until its item has placed it. Its border picture is 24 units
// wider and higher than the cut-out and takes no touches, so it does not block the target.
HostObject& Frame(HostObject& parent, const std::string& name) {
    HostObject& mask = parent.loop().CreateObject(name, &parent);
    mask.SetActive(false);
    auto& frame = parent.loop().CreateObject("Frame", &mask).AddComponent<Image>();
    frame.sprite = "tutorial_frame";
    frame.raycastTarget = false;
    frame.gameObject().rect().anchorMin = {0, 0};
    frame.gameObject().rect().anchorMax = {1, 1};
    frame.gameObject().rect().sizeDelta = {24, 24};
    return mask;
}

void AddHand(HostObject& mask) {
    FrameLoop& loop = mask.loop();
    HostObject& container = loop.CreateObject("Hand", &mask);
    HostObject& hand = loop.CreateObject("HandImage", &container);
    hand.rect().sizeDelta = {120, 120};
    auto& picture = hand.AddComponent<Image>();
    picture.sprite = "tutorial_hand";
    picture.raycastTarget = false;
    HostObject& ripple = loop.CreateObject("Ripple", &hand);
    auto& ring = ripple.AddComponent<Image>();
    ring.sprite = "tutorial_ripple";
    ring.raycastTarget = false;
    // Off while the hand is wired, because MovingHand reads its waypoints in OnEnable and would
    // otherwise start without them.
    container.SetActive(false);
    auto& moving = container.AddComponent<MovingHand>();
    moving.handImage = hand.weak_from_this();
    moving.ripple = ripple.weak_from_this();
    moving.container = container.weak_from_this();
    moving.speed = 200;
    // The container is in the list too, but MovingHand skips it. The path is thus (90, -110) to
    // (10, -20), about 120 units, or roughly 0.6 seconds at speed 200.
    moving.positionRTs.push_back(container.weak_from_this());
    for (const Vec2 at : {Vec2{90, -110}, Vec2{10, -20}}) {
        HostObject& waypoint = loop.CreateObject("Waypoint", &container);
        waypoint.rect().anchoredPosition = at;
        moving.positionRTs.push_back(waypoint.weak_from_this());
    }
    container.SetActive(true);
}

TutorialItem& BuildItem(HostObject& root, const TutorialStepLayout& layout) {
    FrameLoop& loop = root.loop();
    HostObject& object = FullScreen(root, "Step" + std::string(TutorialStepName(layout.step)));
    // Off during the build: the item's Awake hooks up continueButton, which is set further down,
    // after the component is added.
    object.SetActive(false);

    HostObject& bling = FullScreen(object, "Bling");
    auto& shade = FullScreen(bling, "Shade").AddComponent<Image>();
    shade.sprite = "tutorial_shade";
    shade.color = {0, 0, 0, 0.6f};
    auto& inverted = shade.gameObject().AddComponent<InvertedMaskImage>();

    TutorialItem* item = nullptr;
    HostObject& mask = Frame(object, "Mask");
    if (layout.twoTargets) {
        auto& twice = object.AddComponent<TutorialDoubleItem>();
        // With two targets the mask is only a full-screen parent for the two cut-outs, so its own
        // border goes.
        mask.rect().anchorMin = {0, 0};
        mask.rect().anchorMax = {1, 1};
        mask.rect().sizeDelta = {0, 0};
        mask.Find("Frame")->Destroy();
        HostObject& first = Frame(mask, "Mask1");
        HostObject& second = Frame(mask, "Mask2");
        twice.mask1 = first.weak_from_this();
        twice.mask2 = second.weak_from_this();
        twice.shade1 = loop.CreateObject("Shade1", &bling).weak_from_this();
        twice.shade2 = loop.CreateObject("Shade2", &bling).weak_from_this();
        // The two cut-outs are listed, not their full-screen parent, which would open the whole
        // screen to touches.
        inverted.masks = {twice.mask1, twice.mask2};
        item = &twice;
    } else {
        item = &object.AddComponent<TutorialItem>();
        inverted.masks = {mask.weak_from_this()};
        if (layout.hand) {
            AddHand(mask);
        }
    }
    item->step = layout.step;
    item->delay = layout.delay;
    item->mask = mask.weak_from_this();
    item->blingContianer = bling.weak_from_this();

    HostObject& panel = loop.CreateObject("Explanation", &object);
    panel.rect().anchoredPosition = {0, 120};
    panel.rect().sizeDelta = {900, 260};
    item->explanation =
        &PopupLayout::Text(panel, "Text", layout.explanation, {0, 40}, {860, 160}, 44);
    // Without this button the item has no way to end its own step; the step ends when CompleteStep
    // is called from elsewhere.
    if (layout.tapToContinue) {
        item->continueButton =
            &PopupLayout::TextButton(panel, "ContinueButton", "Got it", {0, -80}, {320, 100});
    }

    // An invisible full-screen blocker, created last among the item's children. TutorialItem
    // switches it on while the step appears and closes.
    auto& block = FullScreen(object, "NoTouch").AddComponent<Image>();
    block.color = {0, 0, 0, 0};
    block.gameObject().SetActive(false);
    item->noTouch = block.gameObject().weak_from_this();
    return *item;
}

}  // namespace

TutorialManager& BuildTutorialOverlay(HostObject& canvas,
                                      const std::vector<TutorialStepLayout>& steps, bool enabled) {
    FrameLoop& loop = canvas.loop();
    HostObject& root = FullScreen(canvas, "Tutorial");
    root.SetActive(false);
    auto& manager = root.AddComponent<TutorialManager>();
    manager.isEnabled = enabled;
    for (const TutorialStepLayout& layout : steps) {
        // The position in `items` has to equal the step's number: PlayStep indexes with the saved
        // step, and CompleteStep compares that same number with the enum value.
        manager.items.emplace_back(&BuildItem(root, layout));
        if (layout.twoTargets) {
            HostObject& points = FullScreen(root, "DelayedFocus");
            auto& delayed = points.AddComponent<TutorialDelayedFocusPoint>();
            for (int i = 0; i < 2; ++i) {
                HostObject& point = loop.CreateObject("Point" + std::to_string(i + 1), &points);
                // Off until TutorialDelayedFocusPoint::Activate switches it on; until then the
                // search for focus points passes over it and the step waits.
                point.SetActive(false);
                auto& focus = point.AddComponent<TutorialFocusPoint>();
                // Both points carry the same step, so one search finds the pair.
                focus.step = layout.step;
                (i == 0 ? delayed.point1 : delayed.point2) = &focus;
            }
        }
    }
    root.SetActive(true);
    return manager;
}

}  // namespace pw
