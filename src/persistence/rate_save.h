#pragma once

#include <cstdint>

#include "persistence/protected_values.h"

namespace pw {

// The player's answers to the rating prompt.
struct RateSave {
    // Persisted copies of the fields below, refreshed before each write.
    mutable bool hr = false;
    mutable bool da = false;
    mutable std::int64_t ls = 0;

    bool userHasRated = false;
    bool userDontAsk = false;
    ProtectedLong userLastSeen;  // Unix seconds of the last "later" answer

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("hr", self.hr);
        v("da", self.da);
        v("ls", self.ls);
    }

    void BeforeWrite() const {
        hr = userHasRated;
        da = userDontAsk;
        ls = userLastSeen.Get();
    }
    void AfterRead() {
        userHasRated = hr;
        userDontAsk = da;
        userLastSeen = ProtectedLong(ls);
    }
};

}  // namespace pw
