/*
 * Shows one reel cell: its reward text, its symbol, its place on the strip, the highlight on the
 * pay line and a pop-in animation. The reel gives a resting offset once and then moves the cell by
 * position; the focus check works from the last position set.
 */
#include "slots/slots_cell.h"

#include <cmath>

#include "economy/item_data.h"
#include "host/tween.h"
#include "slots/symbol_map.h"

namespace pw {

void SlotsCell::SetReward(const std::vector<CurrencyValue>& list) {
    if (Label* label = rewardText.get()) {
        label->text = ItemData::GetListString(list);
    }
}

void SlotsCell::SetSymbol(SymbolType type) {
    // Stored before the early return, so GetSymbol is right even when there is no picture to
    // update.
    symbolType = type;
    Image* picture = symbol.get();
    if (picture == nullptr || type == SymbolType::None) {
        return;
    }
    if (const SymbolMap* map = SymbolMap::instance()) {
        picture->sprite = map->GetSprite(type);
    }
}

void SlotsCell::SetOffset(float y, float height) {
    baseOffset = y;
    cellHeight = height;
    SetPosition(y);
}

void SlotsCell::SetPosition(float y) {
    positionY = y;
    gameObject().rect().anchoredPosition = {gameObject().rect().anchoredPosition.x, y};
}

bool SlotsCell::CheckFocused() {
    // With a height of 200 the cell is focused between -100 and 100, both ends excluded.
    // Neighbours 200 apart are thus never focused together.
    const bool focused = std::fabs(positionY) < cellHeight * 0.5f;
    if (focused != isFocused) {
        isFocused = focused;
        if (Image* light = highlight.get()) {
            light->gameObject().SetActive(focused);
        }
    }
    return focused;
}

void SlotsCell::Appear(float delay) {
    // A pop-in still running is stopped first, or two routines would set the same scale.
    StopRoutine(appear_);
    if (!isActiveAndEnabled()) {
        return;
    }
    appear_ = StartRoutine(AppearAfter(delay));
}

FrameRoutine SlotsCell::AppearAfter(float delay) {
    gameObject().rect().localScale = {0, 0, 1};
    co_await Seconds{delay};
    co_await Tween::Scale(gameObject().weak_from_this(), {0, 0, 1}, {1, 1, 1}, appearSeconds,
                          EasingCurve(&EasingCurve::QuadOut));
}

void SlotsCell::OnDisable() {
    // A pop-in cut short must not leave the cell invisible.
    appear_ = {};
    gameObject().rect().localScale = {1, 1, 1};
}

}  // namespace pw
