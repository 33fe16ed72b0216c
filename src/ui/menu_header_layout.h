#pragma once

#include "host/host_object.h"

namespace pw {

class CurrencyDisplay;
class DollarDisplay;
class MenuHeader;

// The header along the top of the main menu: level, next level and its prize, the coin
// progress, and the coin, dollar and voucher counters.
struct MenuHeaderParts {
    MenuHeader* header = nullptr;
    CurrencyDisplay* coins = nullptr;
    DollarDisplay* dollars = nullptr;
    CurrencyDisplay* vouchers = nullptr;
};

MenuHeaderParts BuildMenuHeader(HostObject& canvas);

}  // namespace pw
