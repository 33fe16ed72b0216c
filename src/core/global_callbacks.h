/*
 * Holds the screen and feature enums and the static delegates through which parts of the game
 * signal each other without knowing one another. The delegates are inline statics, so the whole
 * program shares one of each and a listener added anywhere hears a notification raised anywhere.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/callbacks.h"

namespace pw {

// Forward declarations keep this header light; code that passes the value types through a delegate
// needs their full definitions.
struct CurrencyValue;
struct FeaturePlayedResult;
class BasicScratchCard;

// Not interchangeable with ScreenEnum by a cast: LuckySlots is 1 here and 6 there.
enum class FeatureEnum : std::int32_t { LuckySpin = 0, LuckySlots = 1, Invalid = 2 };

enum class ScreenEnum : std::int32_t {
    Invalid = 0,
    Cards = 1,
    Featured = 2,
    PayoutStatus = 3,
    Payouts = 4,
    Profile = 5,
    LuckySlots = 6,
    // One past the last real screen; it has no label.
    MaxFeatures = 7,
};

// The label of a feature button; empty for values without a button.
std::string GetFeatureLabel(ScreenEnum screen);

// The game-wide events.
struct GlobalCallbacks {
    static inline GenericVoidDelegate<CurrencyValue> CurrencyChangedDlg;
    static inline GenericVoidDelegate<FeatureEnum> ItemPlayedDlg;
    static inline GenericVoidDelegate<FeaturePlayedResult> BasicCardPlayedDlg;
    static inline GenericVoidDelegate<BasicScratchCard*> NewTopCardDlg;
    static inline EmptyVoidDelegate OutOfCardsDlg;
    static inline EmptyVoidDelegate OnShowLuckyWheel;
    static inline GenericVoidDelegate<bool> CoverScratchAreaDlg;
    static inline EmptyVoidDelegate LevelupDlg;
    static inline EmptyVoidDelegate OnRefreshHUD;
    static inline EmptyVoidDelegate PrizeCardClaimedDlg;
    static inline GenericVoidDelegate<ScreenEnum> ScreenOpenedDlg;
    static inline EmptyVoidDelegate OnAdjoeVerificationSuccess;
    static inline EmptyVoidDelegate OnAdjoeVerificationTryAgain;
    static inline EmptyVoidDelegate OnAdjoeVerificationPending;
    static inline EmptyVoidDelegate OnAdjoeVerificationFailure;
    static inline EmptyVoidDelegate OnAdjoeAgreeVerification;
    static inline EmptyVoidDelegate OnAdjoeCancelVerification;
    static inline EmptyVoidDelegate OnAdWatchRefresh;

    // Silences every holder with listeners, the service-owned ones too.
    static void UnregisterAll() { CallbacksHolder::UnregisterAllDelegates(); }
};

}  // namespace pw
