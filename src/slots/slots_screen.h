#pragma once

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "slots/lucky_slots_button.h"
#include "slots/lucky_slots_machine.h"
#include "slots/slots_minigame_progress.h"

namespace pw {

struct SlotsLayout {
    int reels = 3;
    // One per row of the slots reward table; 0: as many as the loaded table has rows.
    int cellsPerReel = 0;
    int spotLights = 12;
};

struct SlotsScreen {
    HostObject* root = nullptr;
    LuckySlotsMachine* machine = nullptr;
    Button* spinButton = nullptr;
    Label* spinButtonText = nullptr;
    Button* coinSpinButton = nullptr;
    Button* adSpinButton = nullptr;
    Button* closeButton = nullptr;
    Label* jackpotLabel = nullptr;
    SlotsMinigameProgress* minigame = nullptr;
    Button* claimButton = nullptr;
};

// The lucky slots window: the machine with its reels, spin buttons, jackpot and spot lights,
// and the symbol minigame panel.
SlotsScreen BuildSlotsScreen(FrameLoop& loop, HostObject& luckySlotsWindowPanel,
                             const SlotsLayout& layout = {});

// The entry button on the main screen that opens `machine`.
LuckySlotsButton& BuildLuckySlotsEntry(FrameLoop& loop, HostObject& parent,
                                       LuckySlotsMachine& machine);

}  // namespace pw
