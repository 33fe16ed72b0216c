/*
 * Turns coins into card tiers, one tier per call. A start routine waits for the services, shows
 * the current level, subscribes to the level-up event and tries one level-up. IsTierLevelup pays
 * the price and raises that event, and the handler OnLevelup answers it with the popup. The
 * popup's finish callback calls IsTierLevelup again, so coins worth several tiers are spent popup
 * by popup. Tier and coins live in the save managers; the component itself keeps only its label
 * and the subscription flag.
 */
#include "cards/tier_levelup.h"

#include <string>

#include "cards/auto_spin_control.h"
#include "cards/levelup_popup_behaviour.h"
#include "cards/rating_prompt.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "host/log.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

BasicCardSaveManager* BasicCards() {
    BasicCardSaveManager* m = BasicCardSaveManager::instance();
    return m != nullptr && m->isLoaded() ? m : nullptr;
}

const Config* Configuration() {
    CsvLoadingManager* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished ? &csv->config : nullptr;
}

}  // namespace

void TierLevelup::OnCreated() {
    StartRoutine(StartWhenReady());
}

void TierLevelup::OnDestroy() {
    // The object can go away while the start routine is still waiting, so only a registration that
    // really happened is undone.
    if (listening_) {
        GlobalCallbacks::LevelupDlg.Unregister(this, &TierLevelup::OnLevelup);
    }
}

FrameRoutine TierLevelup::StartWhenReady() {
    co_await Until{[] { return Configuration() != nullptr; }};
    co_await Until{[] { return SaveManager::exists(); }};
    co_await Until{[] { return InventoryManager::exists(); }};
    co_await Until{[] { return BasicCards() != nullptr; }};
    ShowLevel(BasicCards()->GetTier());
    // Registered before the first try below: that try may raise LevelupDlg at once, and its popup
    // would be lost without a listener.
    GlobalCallbacks::LevelupDlg.Register(this, &TierLevelup::OnLevelup);
    listening_ = true;
    IsTierLevelup();
}

void TierLevelup::ShowLevel(std::int32_t tier) {
    if (Label* label = levelText.get()) {
        label->text = "Level " + std::to_string(tier + 1);
    }
}

bool TierLevelup::IsTierLevelup() {
    BasicCardSaveManager* basic = BasicCards();
    const Config* config = Configuration();
    InventoryManager* inventory = InventoryManager::instance();
    if (basic == nullptr || config == nullptr || inventory == nullptr) {
        return false;
    }
    // A tier's row holds the price of reaching it. With three rows, tier 2 gives next = 3 and the
    // call ends here, before the coins are looked at.
    const std::int32_t next = basic->GetTier() + 1;
    if (next < 0 || next >= static_cast<std::int32_t>(config->cardTiers.size())) {
        return false;
    }
    const std::int32_t need = config->cardTiers[static_cast<std::size_t>(next)].coinsNeeded;
    if (inventory->GetCount(Currency::Coin) < need) {
        GlobalCallbacks::OnRefreshHUD.NotifyAction();
        return false;
    }
    // Tier and coins both change before the save request and the event, because OnLevelup reads
    // the new tier back from the manager.
    basic->IncrementTier();
    inventory->AddCount(Currency::Coin, -need, "Level_Up");
    if (SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
    GlobalCallbacks::LevelupDlg.NotifyAction();
    const std::int32_t tier = basic->GetTier();
    TrackingService::Current().TrackEvent("card_levelup", std::to_string(tier), "", "");
    TrackingService::Current().TrackNewTierUnlocked(tier);
    AutoSpinControl::Current().SetAutoSpin(false);
    return true;
}

void TierLevelup::OnLevelup() {
    BasicCardSaveManager* basic = BasicCards();
    const Config* config = Configuration();
    if (basic == nullptr || config == nullptr) {
        return;
    }
    const std::int32_t t = basic->GetTier();
    // The row below is read too, so tier 0 is refused along with a tier past the table.
    if (t < 1 || t >= static_cast<std::int32_t>(config->cardTiers.size())) {
        Log::Warning("TierLevelup: level-up to a tier without its table row");
        return;
    }
    const TierData& reached = config->cardTiers[static_cast<std::size_t>(t)];
    const TierData& before = config->cardTiers[static_cast<std::size_t>(t - 1)];
    // The popup can outlive this component, hence the weak reference; the tier is copied because
    // the current one may have moved on by then.
    PopupAction onFinish = [self = ComponentRef<TierLevelup>(this), t] {
        if (t > 1) {
            RatingPrompt::Current().RequestRatePopup(RateGameRequestedEnum::CardLevelup);
        }
        // Coins for several tiers give one popup per tier, each after the previous one's ok.
        if (TierLevelup* levelup = self.get()) {
            levelup->IsTierLevelup();
        }
    };
    if (PopupFactory* factory = PopupFactory::instance()) {
        ShowLevelupPopup(*factory, t, reached.coinsNeeded, before.fakeMaxPrize,
                         reached.fakeMaxPrize, std::move(onFinish));
    } else {
        Log::Error("TierLevelup: no popup factory for the level-up popup");
    }
    ShowLevel(t);
    // Listeners re-read the balance; the value only says which currency moved.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(
        CurrencyValue(Currency::Coin, reached.coinsNeeded));
}

}  // namespace pw
