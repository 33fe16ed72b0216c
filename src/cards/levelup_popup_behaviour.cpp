/*
 * Announces a new card level in a popup that counts the top prize from its old to its new value
 * and the coin cost down towards zero. ShowLevelupPopup creates the popup, fills it through
 * InitData, starts the counting with DoAnimation and binds the OK button. InitData has to come
 * before DoAnimation, because both counting routines read the start and end values it stores. The
 * two routines run independently, each with its own delay but with the same counting time.
 */
#include "cards/levelup_popup_behaviour.h"

#include <cmath>
#include <string>
#include <utility>

#include "economy/currency.h"
#include "economy/number_format.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {

// newLevel counts from zero and the labels from one: with 3, the old level reads 3 and the new one
// reads 4.
void LevelupPopupBehaviour::InitData(std::int32_t newLevel, std::int32_t coinsNeeded,
                                     double prevPrize, double newPrize) {
    startPrize = prevPrize;
    finPrize = newPrize;
    initialCost = coinsNeeded;
    ShowPrize(prevPrize);
    ShowCost(coinsNeeded);
    if (Label* label = cardLevel.get()) {
        label->text = "You used to be\nCard Level " + std::to_string(newLevel);
    }
    if (Label* label = cardLevelNew.get()) {
        label->text = "You have reached\nCard Level " + std::to_string(newLevel + 1);
    }
}

void LevelupPopupBehaviour::ShowPrize(double prize) {
    if (Label* label = topPrize.get()) {
        label->text = "Top Prize $" + FormatNumber(prize, "f2");
    }
}

void LevelupPopupBehaviour::ShowCost(std::int32_t coins) {
    if (Label* label = cost.get()) {
        // The coin icon is part of the text, as a rich-text sprite tag, so the label has to render
        // such tags.
        label->text = "Cost: <sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) + ">" +
                      std::to_string(coins);
    }
}

void LevelupPopupBehaviour::DoAnimation() {
    StartRoutine(CountPrize());
    StartRoutine(CountCost());
}

FrameRoutine LevelupPopupBehaviour::CountPrize() {
    co_await Seconds{kPrizeDelay};
    // Moves linearly with frame time: from 10 to 30, the label reads 20 halfway through.
    for (double elapsed = 0; elapsed < kCountTime; elapsed += loop().deltaTime()) {
        ShowPrize(startPrize + (finPrize - startPrize) * elapsed / kCountTime);
        co_await EndOfFrame{};
    }
    // The loop stops at the first frame at or past kCountTime without showing that step, so the
    // exact final prize is set here.
    ShowPrize(finPrize);
}

FrameRoutine LevelupPopupBehaviour::CountCost() {
    co_await Seconds{kCostDelay};
    for (double elapsed = 0; elapsed < kCountTime; elapsed += loop().deltaTime()) {
        // Fractions are cut off, not rounded: a cost of 3 is 1.5 at half time and shows as 1.
        const double left = initialCost - elapsed * initialCost / kCountTime;
        ShowCost(static_cast<std::int32_t>(std::trunc(left)));
        co_await EndOfFrame{};
    }
    // Once counted down, the cost disappears instead of resting on a last number.
    if (Label* label = cost.get()) {
        label->gameObject().SetActive(false);
    }
}

// Removes every listener on the OK button, including any that other code has added.
void LevelupPopupBehaviour::CleanUp() {
    if (Button* ok = okAction.get()) {
        ok->onClick.RemoveAllListeners();
    }
}

LevelupPopupBehaviour& BuildLevelupPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "LevelupPopup");
    Button& overlay = PopupLayout::Overlay(root, 0.8f);
    HostObject& panel = PopupLayout::Panel(root, {900, 1100});
    Label& cardLevel = PopupLayout::Text(panel, "CardLevel", "", {0, 400}, {800, 140}, 52);
    Label& cardLevelNew = PopupLayout::Text(panel, "CardLevelNew", "", {0, 220}, {800, 140}, 60);
    Label& topPrize = PopupLayout::Text(panel, "TopPrize", "", {0, 40}, {800, 100}, 56);
    Label& cost = PopupLayout::Text(panel, "Cost", "", {0, -120}, {800, 100}, 48);
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "Great!", {0, -420});

    auto& popup = root.AddComponent<LevelupPopupBehaviour>();
    // No close button is passed, unlike in the chance table; the panel has its OK button instead.
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.cardLevel = &cardLevel;
    popup.cardLevelNew = &cardLevelNew;
    popup.topPrize = &topPrize;
    popup.cost = &cost;
    popup.okAction = &ok;
    popup.coversScratchArea = true;
    return popup;
}

// When the factory yields no popup, this returns null and onFinish is never called, so a caller
// that relies on it must check the result.
LevelupPopupBehaviour* ShowLevelupPopup(PopupFactory& factory, std::int32_t newLevel,
                                        std::int32_t coinsNeeded, double prevPrize, double topPrize,
                                        PopupAction onFinish) {
    auto* popup = factory.Create<LevelupPopupBehaviour>(PopupTemplateNames::LevelupPopup);
    if (popup == nullptr) {
        return nullptr;
    }
    popup->Initialize(factory.canvas.get(), {}, false);
    popup->InitData(newLevel, coinsNeeded, prevPrize, topPrize);
    popup->DoAnimation();
    if (Button* ok = popup->okAction.get()) {
        // The listener holds a component reference, not the raw pointer, so it can tell if the
        // popup is gone by the time of the click. onFinish runs either way, and may be empty.
        popup->BindForShowing(
            *ok, [self = ComponentRef<LevelupPopupBehaviour>(popup), finish = std::move(onFinish)] {
                // Closed first, so a second level-up's popup opens over nothing.
                if (LevelupPopupBehaviour* shown = self.get()) {
                    shown->DisableObject();
                }
                if (finish) {
                    finish();
                }
            });
    }
    return popup;
}

}  // namespace pw
