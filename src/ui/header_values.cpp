/*
 * Gathers for the header the card tier with its next table row, and tells whether the services
 * behind it are ready.
 */
#include "ui/header_values.h"

#include "economy/csv_loading_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/save_manager.h"
#include "persistence/wallet_service.h"

namespace pw {

HeaderLevel HeaderLevel::Current() {
    HeaderLevel level;
    if (auto* basic = BasicCardSaveManager::instance()) {
        level.tier = basic->GetTier();
    }
    auto* csv = CsvLoadingManager::instance();
    // Without tables the tier is still returned, but next stays null and coinsNeeded gives 0.
    if (csv == nullptr || !csv->loadingFinished || csv->config.cardTiers.empty()) {
        return level;
    }
    const auto& tiers = csv->config.cardTiers;
    const auto last = static_cast<std::int32_t>(tiers.size()) - 1;
    level.atLastRow = level.tier >= last;
    // With five rows, tier 3 reads row 4, tier 4 or more stays on row 4, and a negative tier reads
    // row 0.
    const std::int32_t row = level.atLastRow ? last : (level.tier < 0 ? 0 : level.tier + 1);
    level.next = &tiers[static_cast<std::size_t>(row)];
    return level;
}

bool HeaderServicesReady() {
    auto* csv = CsvLoadingManager::instance();
    auto* inventory = InventoryManager::instance();
    // The wallet service counts only when playing online.
    return SaveManager::exists() && inventory != nullptr && inventory->isLoaded() &&
           csv != nullptr && csv->loadingFinished && BasicCardSaveManager::exists() &&
           (!SaveManager::isOnline || WalletService::IsLive());
}

}  // namespace pw
