#pragma once

#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "wheel/feature_button.h"
#include "wheel/lucky_spin_controller.h"
#include "wheel/lucky_spin_view.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw {

struct WheelLayout {
    int cells = 16;
    int spotLights = 16;
    // A main menu that keeps the bar outside the feature windows builds it on its own with
    // BuildFeatureBar.
    bool featureBar = true;
};

// The wheel's part of the main menu: the card wheel with its cells, pointer, spot lights and
// spin and ad spin buttons, and the bottom bar of feature buttons.
struct WheelScreen {
    HostObject* root = nullptr;
    LuckySpinningWheel* wheel = nullptr;
    HostObject* cellParent = nullptr;
    Button* spinButton = nullptr;
    Label* spinButtonText = nullptr;
    Button* adSpinButton = nullptr;              // the wheel's second spin button
    std::vector<FeatureButton*> featureButtons;  // Cards to LuckySlots
};

WheelScreen BuildWheelScreen(FrameLoop& loop, HostObject& parent, const WheelLayout& layout = {});

// The bottom bar alone: one feature button per screen, Cards to LuckySlots.
std::vector<FeatureButton*> BuildFeatureBar(FrameLoop& loop, HostObject& parent);

// The stand-alone lucky spin: entry button, feature page with its paytable, controller.
struct LuckySpinFeature {
    HostObject* root = nullptr;
    LuckySpinController* controller = nullptr;
    LuckySpinView* view = nullptr;
};

LuckySpinFeature BuildLuckySpinFeature(FrameLoop& loop, HostObject& parent, int paytableRows = 8);

}  // namespace pw
