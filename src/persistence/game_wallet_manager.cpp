/*
 * Passes voucher payouts from the offerwall service on to the wallet service. A routine makes the
 * first attempt at the end of a frame; if there is no payout delegate yet, the same method becomes
 * the handler of the service's change event.
 */
#include "persistence/game_wallet_manager.h"

#include "persistence/offerwall_service.h"
#include "persistence/wallet_service.h"

namespace pw {

void GameWalletManager::OnCreated() {
    StartRoutine(WaitAndRegister());
}

FrameRoutine GameWalletManager::WaitAndRegister() {
    co_await EndOfFrame{};
    TryRegister();
    if (registeredOn_ == nullptr) {
        // No polling: the link announces when the offerwall manager appears.
        OfferwallService::Changed.Register(this, &GameWalletManager::TryRegister);
        watching_ = true;
    }
}

void GameWalletManager::TryRegister() {
    GenericVoidDelegate<std::int32_t>* payouts =
        OfferwallService::Current().OnAdjoePayoutClaimedDelegate();
    // An announcement that brings the same delegate again leaves the registration alone; a
    // different one, or null, replaces the remembered pointer.
    if (registeredOn_ != nullptr && registeredOn_ == payouts) {
        return;
    }
    registeredOn_ = payouts;
    if (registeredOn_ != nullptr) {
        registeredOn_->Register(this, &GameWalletManager::OnAdjoePayout);
    }
}

void GameWalletManager::OnAdjoePayout(std::int32_t vouchers) {
    WalletService::Current().TransferToWallet(
        vouchers, [](bool) {}, VaultTransferType::FromAdjoe);
}

void GameWalletManager::OnDestroy() {
    if (watching_) {
        OfferwallService::Changed.Unregister(this, &GameWalletManager::TryRegister);
    }
    // Compared before it is dereferenced: once the offerwall manager is gone or replaced, the
    // remembered delegate may no longer exist.
    if (registeredOn_ != nullptr &&
        registeredOn_ == OfferwallService::Current().OnAdjoePayoutClaimedDelegate()) {
        registeredOn_->Unregister(this, &GameWalletManager::OnAdjoePayout);
    }
}

}  // namespace pw
