/*
 * Keeps currency labels in step with the saved amounts and the wallet. Enabling a display
 * registers it for currency changes and disabling unregisters it; a routine waits frame by frame
 * until the managers it needs have loaded before it writes a loaded value. Later changes come
 * through OnCurrencyChanged, which filters by currency and either writes the label directly or,
 * for a positive coin change, starts a count from the old value to the new one. The dollar display
 * works much the same way without the count and adds a shake.
 */
#include "ui/currency_display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/frame_loop.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/wallet_service.h"
#include "ui/header_values.h"

namespace pw {
namespace {
double Amount(Currency currency) {
    auto* inventory = InventoryManager::instance();
    return inventory != nullptr ? inventory->GetAmount(currency) : 0;
}
bool CountersLoaded() {
    auto* inventory = InventoryManager::instance();
    auto* basic = BasicCardSaveManager::instance();
    auto* csv = CsvLoadingManager::instance();
    // The instances are looked up afresh at each call, as they may not exist yet when the waiting
    // starts.
    return inventory != nullptr && inventory->isLoaded() && basic != nullptr && basic->isLoaded() &&
           csv != nullptr && csv->loadingFinished;
}
}  // namespace

std::string CurrencyDisplay::Format(double value) const {
    const std::string number = FormatNumber(value, FormatString(myCurrency));
    if (!includeSymbol) {
        return number;
    }
    const std::string sprite = "<sprite index=" + std::to_string(SpriteIndex(myCurrency)) + ">";
    if (myCurrency == Currency::Voucher) {
        // The voucher sprite is drawn at one and a half times the text size: 55 gives a size tag
        // of 82.5.
        return "<size=" + FormatNumber(static_cast<double>(size) * 1.5, "") + ">" + sprite +
               "</size> " + number;
    }
    return sprite + " " + number;
}

void CurrencyDisplay::Show(double value) {
    if (auto* label = currencyText.get()) {
        label->text = Format(value);
    }
}

// The wallet reads -1 until the backend has answered; a counter shows no vouchers then.
static std::int32_t ShownWallet() {
    return std::max(0, WalletService::Current().WalletAmount());
}

void CurrencyDisplay::ShowWallet() {
    Show(ShownWallet());
}

void CurrencyDisplay::OnEnable() {
    StartRoutine(StartUp());
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &CurrencyDisplay::OnCurrencyChanged);
    // A bare number fills the label until StartUp can write the formatted one.
    if (myCurrency == Currency::Voucher) {
        if (auto* label = currencyText.get()) {
            label->text = std::to_string(ShownWallet());
        }
    }
}

void CurrencyDisplay::OnDisable() {
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this, &CurrencyDisplay::OnCurrencyChanged);
}

FrameRoutine CurrencyDisplay::StartUp() {
    if (auto* label = currencyText.get()) {
        size = label->fontSize;
    }
    while (!CountersLoaded()) {
        co_await EndOfFrame{};
    }
    if (myCurrency == Currency::Voucher) {
        ShowWallet();
    } else if (myCurrency == Currency::Coin) {
        const double needed = HeaderLevel::Current().coinsNeeded();
        const double amount = Amount(Currency::Coin);
        oldValue = newValue = needed - amount < 0 ? amount : needed - amount;
        Show(newValue);
        CoinUpdate(amount);
    }
}

void CurrencyDisplay::OnCurrencyChanged(CurrencyValue value) {
    if (value.currency != myCurrency) {
        return;
    }
    // For coins the event only signals the change; the total is read from the inventory.
    if (myCurrency == Currency::Coin && value.value > 0) {
        CoinUpdate(Amount(Currency::Coin));
    } else if (myCurrency == Currency::Voucher) {
        ShowWallet();
    } else {
        // A count still running would overwrite the label at the end of the next frame.
        StopRoutine(count_);
        Show(value.value);
    }
}

void CurrencyDisplay::CoinUpdate(double amount) {
    oldValue = newValue;
    newValue = amount;
    StopRoutine(count_);
    // Count waits a frame before it reads oldValue and newValue, so the adjustment below still
    // takes effect.
    count_ = StartRoutine(Count());
    const double needed = HeaderLevel::Current().coinsNeeded();
    if (newValue > needed) {
        oldValue = needed;
        newValue -= needed;
    }
}

FrameRoutine CurrencyDisplay::Count() {
    double clock = 0;
    for (;;) {
        co_await EndOfFrame{};
        clock += gameObject().loop().deltaTime();
        if (clock > kCountSeconds) {
            break;
        }
        // From 100 to 40, a clock of 0.25 s shows 70.
        Show(oldValue + (newValue - oldValue) * clock / kCountSeconds);
    }
    // Writes the exact end value, which the loop may stop short of.
    Show(newValue);
}

void DollarDisplay::OnEnable() {
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &DollarDisplay::OnCurrencyChanged);
}

void DollarDisplay::OnDisable() {
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this, &DollarDisplay::OnCurrencyChanged);
}

void DollarDisplay::Start() {
    StartRoutine(ShowWhenLoaded());
}

FrameRoutine DollarDisplay::ShowWhenLoaded() {
    for (;;) {
        auto* inventory = InventoryManager::instance();
        if (inventory != nullptr && inventory->isLoaded()) {
            break;
        }
        co_await EndOfFrame{};
    }
    if (auto* label = dollarText.get()) {
        label->text = FormatNumber(Amount(Currency::Dollar), "f2");
    }
}

void DollarDisplay::OnCurrencyChanged(CurrencyValue value) {
    if (value.currency != Currency::Dollar) {
        return;
    }
    if (auto* label = dollarText.get()) {
        label->text = FormatNumber(value.value, FormatString(Currency::Dollar));
    }
}

void DollarDisplay::Bounce() {
    // Each step sets the scale from scratch, so cutting off an earlier shake leaves no offset
    // behind.
    StopRoutine(shake_);
    shake_ = StartRoutine(Shake());
}

// 0.1 s, strength 0.25, ten vibrations, fading out.
FrameRoutine DollarDisplay::Shake() {
    constexpr double kDuration = 0.1, kStrength = 0.25, kVibrations = 10;
    auto* label = dollarText.get();
    if (label == nullptr) {
        co_return;
    }
    // Held weakly because the label's object can be destroyed between frames.
    std::weak_ptr<HostObject> target = label->gameObject().weak_from_this();
    double clock = 0;
    while (clock < kDuration) {
        co_await EndOfFrame{};
        clock += gameObject().loop().deltaTime();
        auto object = target.lock();
        if (!object) {
            co_return;
        }
        // Capped at 1 so a long frame can't make the fading factor negative.
        const double t = std::min(clock / kDuration, 1.0);
        // At t = 0.025 the sine is 1 and the scale about 1.24; at t = 0.825 the sine is 1 again
        // but the scale only about 1.04.
        const double s = 1 + kStrength * (1 - t) * std::sin(2 * std::numbers::pi * kVibrations * t);
        object->rect().localScale = {static_cast<float>(s), static_cast<float>(s), 1};
    }
    if (auto object = target.lock()) {
        object->rect().localScale = {1, 1, 1};
    }
}

}  // namespace pw
