/*
 * Forwards each call to the prize card controller when there is one. Without it, reads give empty,
 * zero or false results and changes are dropped silently, so callers need no check of their own.
 */
#include "persistence/prize_card_save_manager.h"

namespace pw {

const std::vector<PrizeCardItem>& PrizeCardSaveManager::GetAllPrizes() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::vector<PrizeCardItem> none;
    auto* c = typed();
    return c != nullptr ? c->GetAllPrizes() : none;
}

// Zero before loading looks the same to a caller as having every place taken.
std::int32_t PrizeCardSaveManager::GetAvailableSlots() const {
    auto* c = typed();
    return c != nullptr ? c->GetAvailableSlots() : 0;
}

// An empty result is the caller's only sign that the card was not stored.
std::optional<PrizeCardItem> PrizeCardSaveManager::AddNewPrize(std::int32_t units,
                                                               std::int32_t backIndex) {
    if (auto* c = typed()) {
        return c->AddNewPrize(units, backIndex);
    }
    return std::nullopt;
}

void PrizeCardSaveManager::AddBadPrize() {
    if (auto* c = typed()) {
        c->AddBadPrize();
    }
}

void PrizeCardSaveManager::DismisBadPrize() {
    if (auto* c = typed()) {
        c->DismisBadPrize();
    }
}

bool PrizeCardSaveManager::HaveBadPrize() const {
    auto* c = typed();
    return c != nullptr && c->HaveBadPrize();
}

void PrizeCardSaveManager::ChangeState(std::int32_t index, PrizeCardState state) {
    if (auto* c = typed()) {
        c->ChangeState(index, state);
    }
}

const std::vector<PrizeCardClaim>& PrizeCardSaveManager::GetClaims() const {
    static const std::vector<PrizeCardClaim> none;
    auto* c = typed();
    return c != nullptr ? c->claims() : none;
}

// Returns a copy, unlike the controller's pointer, so the result stays usable after claims are
// added or cleared.
std::optional<PrizeCardClaim> PrizeCardSaveManager::FindClaim(std::int32_t index) const {
    auto* c = typed();
    const PrizeCardClaim* claim = c != nullptr ? c->FindClaim(index) : nullptr;
    return claim != nullptr ? std::optional<PrizeCardClaim>(*claim) : std::nullopt;
}

// Nothing reports a claim dropped for lack of a controller.
void PrizeCardSaveManager::MarkClaim(PrizeCardClaim claim) {
    if (auto* c = typed()) {
        c->MarkClaim(std::move(claim));
    }
}

void PrizeCardSaveManager::ClearClaim(std::int32_t index) {
    if (auto* c = typed()) {
        c->ClearClaim(index);
    }
}

}  // namespace pw
