/*
 * Shows how many minigame items the spins have collected and pays the prize when a full bar is
 * claimed. OnEnable() starts a routine that waits for the loaded table, save data and inventory,
 * restores or picks the target symbol, then subscribes to currency changes and draws the bar. From
 * then on a notice about the item count redraws it. A claim needs ready_, which is set at the end
 * of that routine and cleared on disabling.
 */
#include "slots/slots_minigame_progress.h"

#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "economy/item_data.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/save_manager.h"
#include "slots/symbol_map.h"
#include "ui/popup_factory.h"

namespace pw {

bool SlotsMinigameProgress::ServicesReady() {
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    const LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance();
    const InventoryManager* inventory = InventoryManager::instance();
    return csv != nullptr && csv->loadingFinished && slots != nullptr && slots->isLoaded() &&
           inventory != nullptr && inventory->isLoaded();
}

void SlotsMinigameProgress::OnEnable() {
    ready_ = false;
    StartRoutine(ShowWhenReady());
}

void SlotsMinigameProgress::OnDisable() {
    ready_ = false;
    // The routine may still be waiting when the panel is disabled, and then nothing has been
    // registered.
    if (registered_) {
        GlobalCallbacks::CurrencyChangedDlg.Unregister(this,
                                                       &SlotsMinigameProgress::OnCurrencyChanged);
        registered_ = false;
    }
}

FrameRoutine SlotsMinigameProgress::ShowWhenReady() {
    if (!ServicesReady()) {
        co_await Until{[] { return ServicesReady(); }};
    }
    const SymbolType symbol = LuckySlotsSaveManager::instance()->GetMinigameSymbol();
    if (symbol != SymbolType::None) {
        if (Image* icon = symbolIcon.get(); icon != nullptr && SymbolMap::exists()) {
            icon->sprite = SymbolMap::instance()->GetSprite(symbol);
        }
    } else {
        NewTarget();
    }
    const Config& config = CsvLoadingManager::instance()->config;
    // Set before Refresh(), which would else measure the bar against the default of 8.
    nMaxSymbols = config.general.maxSlotsMinigameItems;
    if (Label* text = rewardText.get()) {
        text->text = ItemData::GetListString(config.general.slotsMinigamePrize.rewards);
    }
    // The bar follows the items the spins collect while it is shown.
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &SlotsMinigameProgress::OnCurrencyChanged);
    registered_ = true;
    Refresh();
    ready_ = true;
}

void SlotsMinigameProgress::OnCurrencyChanged(const CurrencyValue& change) {
    if (change.currency == Currency::SlotsMinigameItem) {
        // The amount in the notice is not used: counting the inventory again keeps the bar right
        // after a repeated notice.
        Refresh();
    }
}

void SlotsMinigameProgress::Refresh() {
    InventoryManager* inventory = InventoryManager::instance();
    nSymbols = inventory != nullptr ? inventory->GetCount(Currency::SlotsMinigameItem) : 0;
    if (Image* bar = progressBar.get()) {
        bar->SetFillAmount(nMaxSymbols > 0
                               ? static_cast<float>(nSymbols) / static_cast<float>(nMaxSymbols)
                               : 0.0f);
    }
    // Without the check for a positive maximum, 0 items of 0 would count as full.
    const bool full = nMaxSymbols > 0 && nSymbols >= nMaxSymbols;
    if (auto highlight = progressHighlight.lock()) {
        highlight->SetActive(full);
    }
    if (full) {
        if (auto indicator = indicatorScale.lock()) {
            indicator->SetActive(false);
        }
    }
}

void SlotsMinigameProgress::OnButtonPress() {
    if (auto indicator = indicatorScale.lock()) {
        indicator->SetActive(false);
    }
    if (auto highlight = progressHighlight.lock()) {
        highlight->SetActive(false);
    }
    if (!ready_) {
        return;
    }
    InventoryManager* inventory = InventoryManager::instance();
    // Counted afresh: the spins may have collected since the bar was drawn.
    nSymbols = inventory->GetCount(Currency::SlotsMinigameItem);
    if (nMaxSymbols <= 0 || nSymbols < nMaxSymbols) {
        return;
    }
    const std::vector<CurrencyValue> prize =
        CsvLoadingManager::instance()->config.general.slotsMinigamePrize.rewards;
    for (const CurrencyValue& amount : prize) {
        inventory->AddAmount(amount.currency, amount.value, "slots");
    }
    // The notices below can reach Refresh(), which overwrites nSymbols, so the number spent is
    // kept apart. The whole count goes: with 10 items and a maximum of 8, all 10 are spent for one
    // prize.
    const std::int32_t spent = nSymbols;
    inventory->AddCount(Currency::SlotsMinigameItem, -spent, "wheel");
    if (SaveManager* save = SaveManager::instance()) {
        save->RequestSave();
    }
    // Sent after the counts are changed, so a listener that reads the inventory sees the prize
    // paid and the items gone.
    for (const CurrencyValue& amount : prize) {
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(amount);
    }
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(
        CurrencyValue(Currency::SlotsMinigameItem, -static_cast<double>(spent)));
    if (PopupFactory* popups = PopupFactory::instance()) {
        popups->ShowVictoryPopup(VictoryType::Standard, prize);
    }
    NewTarget();
    Refresh();
}

// Needs the slots save manager: ShowWhenReady() calls this after its wait, OnButtonPress() after
// the ready_ check.
void SlotsMinigameProgress::NewTarget() {
    // The + 1 keeps Orange in the draw, as Range() leaves out its upper end; the old target can
    // come up again.
    const auto symbol = static_cast<SymbolType>(loop().random().Range(
        static_cast<int>(SymbolType::Cherry), static_cast<int>(SymbolType::Orange) + 1));
    LuckySlotsSaveManager::instance()->SetMinigameSymbol(symbol);
    if (SaveManager* save = SaveManager::instance()) {
        save->RequestSave();
    }
    if (Image* icon = symbolIcon.get(); icon != nullptr && SymbolMap::exists()) {
        icon->sprite = SymbolMap::instance()->GetSprite(symbol);
    }
}

}  // namespace pw
