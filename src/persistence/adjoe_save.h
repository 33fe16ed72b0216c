#pragma once

#include <cstdint>

namespace pw {

// The offerwall payout record.
struct AdjoeSave {
    std::int32_t totalVouchers = 0;  // read by the offerwall flow, never changed

    bool operator==(const AdjoeSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("tv", self.totalVouchers);
    }
};

}  // namespace pw
