/*
 * Reads and changes currency amounts directly in the save object's inventory record, so nothing is
 * cached here. Vouchers branch off at the top of each public accessor and are answered by the
 * wallet service. Until the save manager exists, reads of the other currencies give 0 and changes
 * are dropped without a report.
 */
#include "persistence/inventory_manager.h"

#include <cmath>

#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"

namespace pw {
namespace {
// Integer amounts are read with a little slack so that 2.9999999 counts as 3.
double Whole(double stored) {
    // 2.995 becomes 3.005 and then 3, while 2.98 becomes 2.99 and stays 2.
    return std::trunc(stored + 0.01);
}

std::int32_t ToInt32(double v) {
    // The negated comparison also catches NaN, which returns INT32_MIN; casting NaN or an
    // out-of-range double to an integer is undefined behaviour.
    if (!(v > -2147483648.0)) {
        return INT32_MIN;
    }
    if (!(v < 2147483647.0)) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(v);
}

// Without a backend client there are no vouchers.
std::int32_t WalletVouchers() {
    return WalletService::IsLive() ? WalletService::Current().WalletAmount() : 0;
}
}  // namespace

void InventoryManager::OnCreated() {
    StartRoutine(Load());
}

FrameRoutine InventoryManager::Load() {
    co_await Until{[] { return SaveManager::exists(); }};
    loaded_ = true;
}

bool InventoryManager::isLoaded() const {
    // The save manager is checked again on each call, because inventorySave() dereferences its
    // instance.
    return loaded_ && SaveManager::exists();
}

InventorySave* InventoryManager::inventorySave() const {
    return isLoaded() ? &SaveManager::instance()->saveObject()->inventory : nullptr;
}

double InventoryManager::Stored(Currency currency) {
    auto* save = inventorySave();
    if (save == nullptr) {
        return 0;
    }
    return save->items[currency].Get();
}

void InventoryManager::Store(Currency currency, double amount) {
    if (auto* save = inventorySave()) {
        save->items[currency] = ProtectedDouble(amount);  // a fresh key with every change
    }
}

double InventoryManager::GetAmount(Currency currency) {
    if (currency == Currency::Voucher) {
        return WalletVouchers();
    }
    const double stored = Stored(currency);
    return IsInteger(currency) ? Whole(stored) : stored;
}

std::int32_t InventoryManager::GetCount(Currency currency) {
    if (currency == Currency::Voucher) {
        return WalletVouchers();
    }
    return ToInt32(Whole(Stored(currency)));
}

void InventoryManager::AddAmount(Currency currency, double amount, const std::string& source) {
    // This must come before Stored(), which inserts an entry for the currency it reads; vouchers
    // must not get one.
    if (currency == Currency::Voucher || !isLoaded()) {
        return;
    }
    const double stored = Stored(currency);
    // Integer currencies cut both parts separately, and only the stored one gets the slack: 2.995
    // with -1.5 added is 3 - 1 = 2.
    Store(currency, IsInteger(currency) ? Whole(stored) + std::trunc(amount) : stored + amount);
    if (currency == Currency::Coin) {
        TrackingService::Current().TrackCoins(amount, source);
    } else if (currency == Currency::Dollar) {
        TrackingService::Current().TrackDollars(amount);
    }
}

void InventoryManager::AddCount(Currency currency, std::int32_t amount, const std::string& source) {
    if (currency == Currency::Voucher || !isLoaded()) {
        return;
    }
    // Reported as a coin change whatever the currency, as the analytics have always received it.
    TrackingService::Current().TrackCoins(amount, source);
    // Counts work on whole units for every currency, so a stored 1.239 plus 1 becomes 2. Adding as
    // doubles avoids 32-bit overflow.
    Store(currency, static_cast<double>(amount) + Whole(Stored(currency)));
}

void InventoryManager::SetCount(Currency currency, std::int32_t value) {
    if (currency == Currency::Voucher || !isLoaded()) {
        return;
    }
    Store(currency, value);
}

}  // namespace pw
