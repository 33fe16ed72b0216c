/*
 * Manages the prize cards and their pending payout claims directly in the save object. Load must
 * run first, since the other methods use the `prizes` pointer without checking it. A card's index
 * links it to its claim, and moving the card to Claimed removes that claim.
 */
#include "persistence/prize_card_save_controller.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "persistence/tracking_service.h"

namespace pw {

void PrizeCardSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    prizes = &saveObject.prizes;
    Take(*prizes, cfg, saveObject);
    if (!prizes->discovered) {
        Discover();
    }
}

void PrizeCardSaveController::Discover() {
    CommonSaveController::Discover();
    CheckAndPerformGeneralReset(config, true);
}

// Deliberately empty: a general reset leaves cards and claims as they are.
void PrizeCardSaveController::ForceGeneralReset(const Config&, bool) {}

std::int32_t PrizeCardSaveController::GetAvailableSlots() const {
    const auto open = std::count_if(
        prizes->items.begin(), prizes->items.end(),
        [](const PrizeCardItem& item) { return item.state != PrizeCardState::Claimed; });
    // With maxPayouts 3 and five cards, one of them claimed, open is 4 and free is -1, so the
    // result is 0.
    const std::int64_t free = static_cast<std::int64_t>(config.general.maxPayouts) - open;
    return free > 0 ? static_cast<std::int32_t>(free) : 0;
}

PrizeCardItem PrizeCardSaveController::AddNewPrize(std::int32_t units, std::int32_t backIndex) {
    PrizeCardItem item;
    // The index is the card's position, which ChangeState relies on; removing or reordering items
    // would break that. Free slots are not checked here.
    item.index = static_cast<std::int32_t>(prizes->items.size());
    item.tier = saveObject_->basic.tier;
    item.units = units;
    item.state = PrizeCardState::Locked;
    item.back = backIndex;
    prizes->items.push_back(item);
    TrackingService::Current().TrackPayoutCardReceived(item.index, units, std::to_string(units));
    return item;
}

void PrizeCardSaveController::ChangeState(std::int32_t index, PrizeCardState state) {
    if (index < 0 || static_cast<std::size_t>(index) >= prizes->items.size()) {
        return;
    }
    prizes->items[static_cast<std::size_t>(index)].state = state;
    if (state == PrizeCardState::Claimed) {
        ClearClaim(index);  // paid: nothing left to settle
    }
}

// The pointer goes into the claims vector, so it must not be used after MarkClaim or ClearClaim.
const PrizeCardClaim* PrizeCardSaveController::FindClaim(std::int32_t index) const {
    for (const PrizeCardClaim& claim : prizes->claims) {
        if (claim.index == index) {
            return &claim;
        }
    }
    return nullptr;
}

void PrizeCardSaveController::MarkClaim(PrizeCardClaim claim) {
    // Clearing first keeps one claim per card, so FindClaim cannot return an outdated one.
    ClearClaim(claim.index);
    prizes->claims.push_back(std::move(claim));
}

void PrizeCardSaveController::ClearClaim(std::int32_t index) {
    std::erase_if(prizes->claims, [index](const PrizeCardClaim& c) { return c.index == index; });
}

}  // namespace pw
