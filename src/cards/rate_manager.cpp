/*
 * Decides when the player may be asked to rate the game. Eligibility runs once after creation and
 * opens the gate, activeInCurrentSession; RequestRatePopup only notes a reason while the gate is
 * open, and TryShowRatePopup shows the popup and closes it. A request made before the gate opens
 * is dropped, not queued.
 */
#include "cards/rate_manager.h"

#include "core/timer_utility.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {
const char* ReasonName(RateGameRequestedEnum reason) {
    switch (reason) {
        case RateGameRequestedEnum::FirstTime:
            return "FirstTime";
        case RateGameRequestedEnum::CardLevelup:
            return "CardLevelup";
        case RateGameRequestedEnum::Payout:
            return "Payout";
        case RateGameRequestedEnum::None:
            break;
    }
    return "None";
}
}  // namespace

RateSave* RateManager::Save() {
    auto* saves = SaveManager::instance();
    SaveObject* object = saves != nullptr ? saves->saveObject() : nullptr;
    return object != nullptr ? &object->rateSave : nullptr;
}

void RateManager::OnCreated() {
    RatingPrompt::Attach(this);
    StartRoutine(Eligibility());
}

void RateManager::OnDestroy() {
    RatingPrompt::Detach(this);
}

// A missing save also counts as the first time.
bool RateManager::IsFirstTime() const {
    const RateSave* save = Save();
    return save == nullptr || save->userLastSeen.Get() <= 0;
}

FrameRoutine RateManager::Eligibility() {
    // The backend's mirror stands for the online manager; offline play has none to wait for.
    co_await Until([] {
        return SaveManager::exists() && Save() != nullptr &&
               (!SaveManager::isOnline || WalletService::IsLive());
    });
    // Needs no null check, as the wait above ends only when Save() gives an object.
    const RateSave* save = Save();
    if (save->userDontAsk || save->userHasRated) {
        activeInCurrentSession = false;
        co_return;
    }
    if (IsFirstTime()) {
        activeInCurrentSession = true;
        co_return;
    }
    // Players who have seen the popup before wait here until kPostponeDays have passed since then.
    // The time is checked every second, so a long session can become eligible while it runs.
    co_await RealSeconds{kFirstCheckSeconds};
    for (;;) {
        const RateSave* now = Save();
        if (now != nullptr && TimerUtility::CurrentTime() >=
                                  TimerUtility::ConvertToDateTime(now->userLastSeen.Get()) +
                                      TimeSpan::FromDays(kPostponeDays)) {
            break;
        }
        co_await RealSeconds{1};
    }
    activeInCurrentSession = true;
}

void RateManager::RequestRatePopup(RateGameRequestedEnum reason) {
    if (!activeInCurrentSession || rateGameRequested != RateGameRequestedEnum::None) {
        return;
    }
    // The first accepted reason stays. Until the popup has been seen once, only FirstTime is
    // accepted.
    if (reason == RateGameRequestedEnum::FirstTime || !IsFirstTime()) {
        rateGameRequested = reason;
    }
}

void RateManager::TryShowRatePopup() {
    if (!activeInCurrentSession || rateGameRequested == RateGameRequestedEnum::None) {
        return;
    }
    auto* factory = PopupFactory::instance();
    // If no popup appears, the gate and the reason stay as they are and a later call tries again.
    if (factory == nullptr || factory->ShowRatePopup() == nullptr) {
        return;
    }
    TrackingService::Current().TrackEvent(std::string("RateThisGame_") +
                                          ReasonName(rateGameRequested));
    activeInCurrentSession = false;
}

}  // namespace pw
