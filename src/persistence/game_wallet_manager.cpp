#include "persistence/game_wallet_manager.h"

#include "core/game_hooks.h"

namespace pw {

void GameWalletManager::OnCreated() {
    StartRoutine(WaitAndRegister());
}

FrameRoutine GameWalletManager::WaitAndRegister() {
    co_await EndOfFrame{};
    TryRegister();
    if (registeredOn_ == nullptr) {
        // No polling: the hooks announce when the offerwall manager appears.
        GameHooks::ServicesChanged.Register(this, &GameWalletManager::TryRegister);
        watching_ = true;
    }
}

void GameWalletManager::TryRegister() {
    if (registeredOn_ != nullptr && registeredOn_ == GameHooks::adjoePayoutClaimed) {
        return;
    }
    registeredOn_ = GameHooks::adjoePayoutClaimed;
    if (registeredOn_ != nullptr) {
        registeredOn_->Register(this, &GameWalletManager::OnAdjoePayout);
    }
}

void GameWalletManager::OnAdjoePayout(std::int32_t vouchers) {
    if (GameHooks::transferVouchersFromOfferwall) {
        GameHooks::transferVouchersFromOfferwall(vouchers);
    }
}

void GameWalletManager::OnDestroy() {
    if (watching_) {
        GameHooks::ServicesChanged.Unregister(this, &GameWalletManager::TryRegister);
    }
    if (registeredOn_ != nullptr && registeredOn_ == GameHooks::adjoePayoutClaimed) {
        registeredOn_->Unregister(this, &GameWalletManager::OnAdjoePayout);
    }
}

}  // namespace pw
