#pragma once

#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

class BasicScratchCard;
class CardContainer;
class CardVisualHolder;
class CardsLeft;
class ChanceButton;
class NoCardsPlaceholder;
class PopupFactory;
class PrizeCardVisualContainer;
class PrizeProgress;
class RevealAnimationCamera;
class TierLevelup;
class VictoryPopupBehaviour;

// What the card part of the main menu is made of.
struct CardsScreen {
    CardContainer* container = nullptr;
    CardsLeft* cardsLeft = nullptr;
    NoCardsPlaceholder* placeholder = nullptr;
    TierLevelup* levelup = nullptr;
    CardVisualHolder* visuals = nullptr;
    ChanceButton* chanceButton = nullptr;
};

// The card part of the main menu under `parent` (the Cards window): the spins-left label, the
// out-of-cards panel, the card stack with its template, the card level and the chance button.
CardsScreen BuildCardsScreen(FrameLoop& loop, HostObject& parent);

// One scratch area of `Area`'s kind under `parent`: the area with its manager and, under it,
// the surface (off until the area allows scratching) with the three prepared surface kinds,
// scratched with a 64-pixel round brush.
template <class Area>
Area& BuildScratchArea(HostObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       const std::string& sprite);

// The card template of the stack: a number card (three winning numbers, six own numbers with
// prizes) under scratch areas, its lock and the two tutorial hints. With scratching enabled the
// card stays on when it starts and is played by scratching it.
BasicScratchCard& BuildBasicScratchCard(HostObject& parent, bool scratchingEnabled = false);

struct PayoutsScreen {
    PrizeCardVisualContainer* strip = nullptr;
    PrizeProgress* meter = nullptr;
    RevealAnimationCamera* bursts = nullptr;
};

// The prize strip, the bonus meter and the reveal bursts under `parent` (the Payouts window).
PayoutsScreen BuildPayoutsScreen(FrameLoop& loop, HostObject& parent);

// Registers the level-up and chance-table popup templates with the popup factory.
void RegisterCardsPopupTemplates();

// The pre-placed victory popups, one per victory type, under the popup factory's object: the
// card wins can be doubled, the offerwall payout has its own.
std::vector<ComponentRef<VictoryPopupBehaviour>> BuildVictoryPopups(HostObject& factoryObject);

// The popup factory under `canvas`, configured with the victory popups while switched off and
// then switched on, as a scene sets it up.
PopupFactory& BuildPopupFactory(FrameLoop& loop, HostObject& canvas);

}  // namespace pw
