#pragma once

#include <cstdint>

namespace pw {

// Steps of the offerwall onboarding, as bit flags.
enum class AdJoeFtueState : std::int32_t {
    None = 1,
    AcceptedPermissions = 2,
    InstalledGames = 4,
    Claimed = 8,
};

struct AdJoeFtueSave {
    std::int32_t state = 0;  // a bit set of AdJoeFtueState

    bool operator==(const AdJoeFtueSave&) const = default;

    void SetState(AdJoeFtueState flag) { state |= static_cast<std::int32_t>(flag); }
    bool HasState(AdJoeFtueState flag) const {
        return (state & static_cast<std::int32_t>(flag)) != 0;
    }

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("s", self.state);
    }
};

}  // namespace pw
