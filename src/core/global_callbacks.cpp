/*
 * Turns a screen value into fixed button text with one switch. Some texts differ from the
 * enumerator: Cards gives "Wheel" and Featured gives "Vouchers".
 */
#include "core/global_callbacks.h"

namespace pw {

std::string GetFeatureLabel(ScreenEnum screen) {
    switch (screen) {
        case ScreenEnum::Cards:
            return "Wheel";
        case ScreenEnum::Featured:
            return "Vouchers";
        case ScreenEnum::PayoutStatus:
            return "Status";
        case ScreenEnum::Payouts:
            return "Payouts";
        case ScreenEnum::Profile:
            return "Profile";
        case ScreenEnum::LuckySlots:
            return "Slots";
        // Covers Invalid, MaxFeatures and numbers cast from outside the enumerators.
        default:
            return "";
    }
}

}  // namespace pw
