#pragma once

#include "host/frame_loop.h"

namespace pw {
class Button;
class CurrencyDisplay;
class MenuHeader;
class PopupFactory;
class SpinningWheel;
class TutorialManager;
}  // namespace pw

namespace pw::app {

// What the first session's tutorial points at in the main menu.
struct MainMenuTutorialTargets {
    SpinningWheel* wheel = nullptr;
    MenuHeader* header = nullptr;
    CurrencyDisplay* coins = nullptr;
    PopupFactory* popups = nullptr;
};

// Whether main menus built from now on play the tutorial (a setting of the run).
void SetMainMenuTutorialEnabled(bool enabled);
bool MainMenuTutorialEnabled();

// The tutorial over the main menu: the spin button plays the first card, the wheel turns, the
// win and the coin counter, the next level's prize, the victory popup's collect button, the
// next card. Focus points go on those elements and their own actions complete the steps.
TutorialManager& BuildMainMenuTutorial(HostObject& canvas, const MainMenuTutorialTargets& targets);

}  // namespace pw::app
