/*
 * Builds the object trees of the card wheel, the bottom feature bar and the stand-alone lucky spin
 * in code, and wires their components together. The wheel and the lucky spin follow the same
 * order: the top object is switched off, children and components are added, references are filled
 * in, and the object is switched on last, so the components start with their references set. The
 * structs handed back hold plain pointers into the tree, which are good for as long as the built
 * objects exist. Input reaches the wheel through listeners on its two buttons, which look the
 * wheel up again at each press.
 */
#include "wheel/wheel_screen.h"

#include <string>

#include "economy/csv_loading_manager.h"

namespace pw {
namespace {

// The other wheel measures follow from this: the disc is 840 across, the pointer sits at 440 above
// the hub and the spin button at 580 below it.
constexpr float kWheelRadius = 420;

HostObject& Child(FrameLoop& loop, const std::string& name, HostObject& parent) {
    return loop.CreateObject(name, &parent);
}

Label& AddLabel(FrameLoop& loop, const std::string& name, HostObject& parent,
                const std::string& text) {
    Label& label = loop.CreateObject(name, &parent).AddComponent<Label>();
    label.text = text;
    return label;
}

// Makes the cells in index order but does not turn them; they all start out upright at the hub.
// The wheel finds them later through the parent it is given.
void BuildCells(FrameLoop& loop, HostObject& disc, int count) {
    for (int i = 0; i < count; ++i) {
        HostObject& cellObject = Child(loop, "Cell" + std::to_string(i), disc);
        // Each cell reaches from the hub to the rim, so turning it about the hub puts it in its
        // place on the circle.
        cellObject.rect().pivot = {0.5f, 0};
        // The width is the cell's share of the circumference. With 16 cells that is 2 * 420 *
        // 3.14159 / 16, about 165, so neighbours meet at the rim. A count of zero never gets here,
        // as the loop does not run.
        cellObject.rect().sizeDelta = {2 * kWheelRadius * 3.14159f / static_cast<float>(count),
                                       kWheelRadius};
        Image& background = cellObject.AddComponent<Image>();
        Image& highlight = Child(loop, "Highlight", cellObject).AddComponent<Image>();
        highlight.sprite = "wheel_cell_highlight";
        // The highlight's object starts switched off, while the cell keeps a pointer to its image
        // so that it can be shown later.
        highlight.gameObject().SetActive(false);
        Label& text = AddLabel(loop, "RewardText", cellObject, "");
        text.gameObject().rect().anchoredPosition = {0, kWheelRadius * 0.3f};
        SpinCell& cell = cellObject.AddComponent<SpinCell>();
        cell.background = &background;
        cell.secondBack = &highlight;
        cell.rewardText = &text;
    }
}

void BuildSpotLights(FrameLoop& loop, HostObject& parent, int count) {
    for (int i = 0; i < count; ++i) {
        HostObject& lightObject = Child(loop, "SpotLight" + std::to_string(i), parent);
        Image& picture = lightObject.AddComponent<Image>();
        picture.sprite = "wheel_spot_light";
        picture.color = SlotLight::unlit;
        // The lights are decoration; without this they could catch presses meant for something
        // beneath them.
        picture.raycastTarget = false;
        SlotLight& light = lightObject.AddComponent<SlotLight>();
        // Neighbouring lights get opposite turns: 0, 2 and 4 are true, 1 and 3 are false. An odd
        // count would put two equal turns side by side where the ring closes.
        light.firstTurn = i % 2 == 0;
    }
}

FeatureButton& BuildFeatureButton(FrameLoop& loop, HostObject& bar, ScreenEnum index) {
    HostObject& object = Child(loop, "FeatureButton" + GetFeatureLabel(index), bar);
    Button& button = object.AddComponent<Button>();
    Image& background = Child(loop, "Background", object).AddComponent<Image>();
    Image& icon = Child(loop, "Icon", object).AddComponent<Image>();
    // The sprite name carries the enum's number, so renumbering ScreenEnum also changes which
    // picture a button asks for.
    icon.sprite = "feature_icon_" + std::to_string(static_cast<int>(index));
    icon.gameObject().rect().anchoredPosition = {0, 18};
    icon.gameObject().rect().sizeDelta = {80, 80};
    Label& name = AddLabel(loop, "Name", object, "");
    name.gameObject().rect().anchoredPosition = {0, -44};
    name.gameObject().rect().sizeDelta = {170, 40};
    name.fontSize = 26;
    FeatureButton& feature = object.AddComponent<FeatureButton>();
    feature.index = index;
    feature.button = &button;
    feature.background = &background;
    feature.icon = &icon;
    feature.name = &name;
    // Two layouts for the background are stored as data, not applied here: the regular one, and a
    // highlighted one that is 30 larger both ways and raised by 15.
    feature.bgRtRegular.sizeDelta = {160, 140};
    feature.bgRtHighlight.sizeDelta = {190, 170};
    feature.bgRtHighlight.anchoredPosition = {0, 15};
    return feature;
}

}  // namespace

// Assembles the wheel under a root of its own. Parts that the wheel component refers to are made
// before it, and the whole stays inactive until the end.
WheelScreen BuildWheelScreen(FrameLoop& loop, HostObject& parent, const WheelLayout& layout) {
    WheelScreen screen;
    HostObject& root = Child(loop, "WheelScreen", parent);
    screen.root = &root;

    // Off while it is put together, so the wheel wakes up with its layout in place.
    HostObject& wheelObject = Child(loop, "LuckySpinningWheel", root);
    wheelObject.SetActive(false);
    wheelObject.AddComponent<Image>().sprite = "wheel_frame";

    HostObject& lights = Child(loop, "SpotLights", wheelObject);
    BuildSpotLights(loop, lights, layout.spotLights);

    HostObject& disc = Child(loop, "Cells", wheelObject);
    disc.rect().sizeDelta = {2 * kWheelRadius, 2 * kWheelRadius};
    disc.AddComponent<Image>().sprite = "wheel_disc";
    BuildCells(loop, disc, layout.cells);
    screen.cellParent = &disc;

    HostObject& pointer = Child(loop, "Pointer", wheelObject);
    pointer.rect().anchoredPosition = {0, kWheelRadius + 20};
    pointer.AddComponent<Image>().sprite = "wheel_pointer";
    RotationAnimation& pointerSwing = pointer.AddComponent<RotationAnimation>();

    HostObject& spinObject = Child(loop, "SpinButton", wheelObject);
    spinObject.rect().anchoredPosition = {0, -kWheelRadius - 160};
    spinObject.rect().sizeDelta = {420, 150};
    Image& spinImage = spinObject.AddComponent<Image>();
    Button& spinButton = spinObject.AddComponent<Button>();
    Label& spinText = AddLabel(loop, "Label", spinObject, "$PIN");
    screen.spinButton = &spinButton;
    screen.spinButtonText = &spinText;

    LuckySpinningWheel& wheel = wheelObject.AddComponent<LuckySpinningWheel>();
    // The wheel refers to these two objects weakly, so it does not keep its own children alive.
    wheel.cellParent = disc.weak_from_this();
    wheel.spotLightsParent = lights.weak_from_this();
    wheel.spinButton = &spinButton;
    wheel.buttonText = &spinText;
    wheel.indicatorAnimation = &pointerSwing;
    wheel.backgrounds = {"wheel_cell_light", "wheel_cell_dark"};
    spinImage.sprite = wheel.normalSpinSprite;
    // The spin settings are taken over only from a configuration that has finished loading.
    // Otherwise the wheel keeps its built-in defaults, and a configuration that arrives later is
    // not picked up here.
    if (const CsvLoadingManager* csv = CsvLoadingManager::instance();
        csv != nullptr && csv->loadingFinished) {
        wheel.spinParams = csv->config.luckySpin;
    }
    // The listeners capture this reference by value instead of the wheel's address. Once the wheel
    // is gone it yields null and a press does nothing.
    ComponentRef<LuckySpinningWheel> wheelRef(&wheel);
    // Press and release are passed on separately, since the wheel has to tell a short tap from the
    // long hold that starts auto-spin.
    spinButton.onPointerDown.AddListener([wheelRef] {
        if (auto* w = wheelRef.get()) {
            w->OnSpinButtonPressed();
        }
    });
    spinButton.onPointerUp.AddListener([wheelRef] {
        if (auto* w = wheelRef.get()) {
            w->OnSpinButtonReleased();
        }
    });
    // Beside the spin button: a spin paid with a rewarded video instead of waiting for cards.
    HostObject& adObject = Child(loop, "AdSpinButton", wheelObject);
    adObject.rect().anchoredPosition = {380, -kWheelRadius - 160};
    adObject.rect().sizeDelta = {300, 150};
    adObject.AddComponent<Image>().sprite = "button";
    Button& adButton = adObject.AddComponent<Button>();
    Label& adText = AddLabel(loop, "Label", adObject, "Watch ad\nto spin");
    wheel.secondSpinButton = &adButton;
    wheel.secondButtonText = &adText;
    // An ad spin is a plain click with no hold. It is ignored while a spin or auto-spin is
    // running, so a video cannot start in the middle of a play.
    adButton.onClick.AddListener([wheelRef] {
        if (auto* w = wheelRef.get();
            w != nullptr && !SpinningWheel::isWheelSpinning && !SpinningWheel::IsAutoSpin()) {
            w->WatchAdForSpin(false);
        }
    });
    screen.adSpinButton = &adButton;
    screen.wheel = &wheel;
    // From here on the wheel can wake up. References that it needs at that moment have to be set
    // above this line.
    wheelObject.SetActive(true);

    // The bar hangs under the root, not under the wheel object, so it stays on screen when the
    // wheel is switched off.
    if (layout.featureBar) {
        screen.featureButtons = BuildFeatureBar(loop, root);
    }
    return screen;
}

std::vector<FeatureButton*> BuildFeatureBar(FrameLoop& loop, HostObject& parent) {
    HostObject& bar = Child(loop, "FeatureBar", parent);
    // The anchors span the parent's full width at its bottom edge. A width delta of 0 therefore
    // means as wide as the parent, while the height is a fixed 200.
    bar.rect().anchorMin = {0, 0};
    bar.rect().anchorMax = {1, 0};
    bar.rect().sizeDelta = {0, 200};
    bar.rect().pivot = {0.5f, 0};  // sits on the bottom edge
    std::vector<FeatureButton*> buttons;
    // Walks the enum by number, so the screens from Cards up to MaxFeatures must have consecutive
    // values. MaxFeatures itself gets no button.
    for (int i = static_cast<int>(ScreenEnum::Cards); i < static_cast<int>(ScreenEnum::MaxFeatures);
         ++i) {
        FeatureButton& button = BuildFeatureButton(loop, bar, static_cast<ScreenEnum>(i));
        // Value 1 lands at -450, value 2 at -270 and value 6 at 450, so the row is centred for the
        // values 1 to 6. The step of 180 leaves 20 between regular backgrounds, which are 160
        // wide.
        button.gameObject().rect().anchoredPosition = {-450.0f + 180.0f * static_cast<float>(i - 1),
                                                       0};
        buttons.push_back(&button);
    }
    return buttons;
}

// The view and the controller sit on the root rather than on the page, so they are active while
// the page is closed. When the root is switched on at the end, the entry button shows, while the
// page, its available button and the paytable keep their own off state.
LuckySpinFeature BuildLuckySpinFeature(FrameLoop& loop, HostObject& parent, int paytableRows) {
    LuckySpinFeature feature;
    HostObject& root = Child(loop, "LuckySpin", parent);
    feature.root = &root;
    root.SetActive(false);

    HostObject& entry = Child(loop, "LuckySpinButton", root);
    entry.AddComponent<Button>();
    entry.AddComponent<Image>().sprite = "lucky_spin_entry";

    HostObject& page = Child(loop, "LuckySpinFeature", root);
    page.SetActive(false);
    HostObject& available = Child(loop, "AvailableButton", page);
    available.AddComponent<Button>();
    available.SetActive(false);
    Label& availableText = AddLabel(loop, "AvailableText", available, "");
    HostObject& unavailable = Child(loop, "UnavailableButton", page);
    unavailable.AddComponent<Button>();

    HostObject& paytable = Child(loop, "Paytable", page);
    paytable.SetActive(false);
    HostObject& rows = Child(loop, "Rows", paytable);
    // Rows are left empty here, with fixed child names for the icon, value and chance. A table
    // with more prizes than paytableRows does not get extra rows from this builder.
    for (int i = 0; i < paytableRows; ++i) {
        HostObject& row = Child(loop, "Row" + std::to_string(i), rows);
        row.AddComponent<Image>().sprite = "paytable_row";
        Child(loop, "Icon", row).AddComponent<Image>();
        AddLabel(loop, "Value", row, "");
        AddLabel(loop, "Chance", row, "");
    }

    LuckySpinView& view = root.AddComponent<LuckySpinView>();
    view.luckySpinFeature = page.weak_from_this();
    view.luckySpinButton = entry.weak_from_this();
    view.availableBtn = available.weak_from_this();
    view.unavailableBtn = unavailable.weak_from_this();
    view.availableText = &availableText;
    view.PaytableScreen = paytable.weak_from_this();
    view.rewardsParent = rows.weak_from_this();

    // Comes after the view because it holds a pointer to it. Both refer to the same page and entry
    // button, so a change to one wiring has to be made in the other as well.
    LuckySpinController& controller = root.AddComponent<LuckySpinController>();
    controller.lsView = &view;
    controller.luckySpinFeature = page.weak_from_this();
    controller.luckySpinButton = entry.weak_from_this();

    feature.view = &view;
    feature.controller = &controller;
    root.SetActive(true);
    return feature;
}

}  // namespace pw
