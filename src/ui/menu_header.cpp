/*
 * Keeps the level labels, the prize and the coin bar in step with the current card tier and coin
 * balance. Start launches a routine that polls once a frame until the services are ready, draws
 * everything once and sets shown_. Until then the notification handlers return without touching
 * the widgets. Afterwards they redraw from freshly read state instead of trusting the
 * notification's payload.
 */
#include "ui/menu_header.h"

#include <algorithm>
#include <string>

#include "core/global_callbacks.h"
#include "core/runtime_scene_manager.h"
#include "economy/number_format.h"
#include "persistence/inventory_manager.h"
#include "ui/header_values.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {
void SetShown(const std::weak_ptr<HostObject>& object, bool on) {
    if (auto o = object.lock()) {
        o->SetActive(on);
    }
}
// Without an inventory the balance counts as 0, so callers need no check of their own.
double CoinAmount() {
    auto* inventory = InventoryManager::instance();
    return inventory != nullptr ? inventory->GetAmount(Currency::Coin) : 0;
}
}  // namespace

void MenuHeader::ShowOptionsMenu() {
    if (auto* factory = PopupFactory::instance()) {
        factory->ShowOptionsMenu();
    }
}

void MenuHeader::GoToMainMenu() {
    if (auto* scenes = RuntimeSceneManager::instance()) {
        scenes->Pop();
    }
}

void MenuHeader::OnEnable() {
    GlobalCallbacks::LevelupDlg.Register(this, &MenuHeader::OnLevelup);
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &MenuHeader::OnCurrencyChanged);
    GlobalCallbacks::OnRefreshHUD.Register(this, &MenuHeader::OnRefreshHUD);
}

// Mirrors OnEnable: a callback registered there needs its counterpart here, or a disabled header
// would still be called.
void MenuHeader::OnDisable() {
    GlobalCallbacks::LevelupDlg.Unregister(this, &MenuHeader::OnLevelup);
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this, &MenuHeader::OnCurrencyChanged);
    GlobalCallbacks::OnRefreshHUD.Unregister(this, &MenuHeader::OnRefreshHUD);
}

void MenuHeader::Start() {
    StartRoutine(WaitAndShow());
}

FrameRoutine MenuHeader::WaitAndShow() {
    while (!HeaderServicesReady()) {
        co_await EndOfFrame{};
    }
    UpdateProgressBar();
    UpdateLevelInfo();
    // Set last, so handlers stay idle until the first full draw is done.
    shown_ = true;
}

// Tiers count from 0 while labels count from 1: tier 0 reads "1" and "Level 2".
void MenuHeader::UpdateLevelInfo() {
    const HeaderLevel level = HeaderLevel::Current();
    if (auto* label = nextLevel.get()) {
        label->text = "Level " + std::to_string(level.tier + 2);
    }
    if (auto* label = curLevel.get()) {
        label->text = std::to_string(level.tier + 1);
    }
    // Also guards the reads of level.next below, which happen only when this is true.
    const bool hasNext = level.next != nullptr && !level.atLastRow;
    SetShown(nextLevelTopPrize, hasNext);
    SetShown(softCurrencyDivider, hasNext);
    if (auto* label = nextLevelCoins.get()) {
        label->gameObject().SetActive(hasNext);
        if (hasNext) {
            label->text = FormatNumber(level.next->coinsNeeded, "");
        }
    }
    SetShown(nextLevelTopPrizeMax, !hasNext);
    if (auto* label = nextPrize.get()) {
        label->text = hasNext ? "$" + FormatNumber(level.next->fakeMaxPrize, "") : std::string();
    }
}

void MenuHeader::UpdateProgressBar() {
    auto* bar = progressBar.get();
    const HeaderLevel level = HeaderLevel::Current();
    // A need of 0 or less leaves the bar as it was and avoids dividing by zero.
    const double needed = level.coinsNeeded();
    if (bar == nullptr || needed <= 0) {
        return;
    }
    const auto have = static_cast<std::int64_t>(CoinAmount());
    // With 250 of 1000 coins this gives 1 - 750/1000 = 0.25; with 1400 it gives 1.4, which the
    // clamp cuts to 1.
    bar->SetFillAmount(static_cast<float>(
        std::clamp(1.0 - (needed - static_cast<double>(have)) / needed, 0.0, 1.0)));
}

void MenuHeader::OnCurrencyChanged(CurrencyValue value) {
    if (value.currency == Currency::Coin && shown_) {
        UpdateProgressBar();
    }
}

void MenuHeader::OnRefreshHUD() {
    if (!shown_) {
        return;
    }
    UpdateProgressBar();
    UpdateLevelInfo();
}

void MenuHeader::OnLevelup() {
    if (!shown_) {
        return;
    }
    UpdateLevelInfo();
    if (auto* label = untillNextLevel.get()) {
        // Clamped so that surplus coins read as 0 left, not as a negative number.
        const double left =
            std::max(0.0, static_cast<double>(HeaderLevel::Current().coinsNeeded()) - CoinAmount());
        label->text = "<size=50><sprite index=1></size>" + FormatNumber(left, "");
    }
    UpdateProgressBar();
}

}  // namespace pw
