#pragma once

namespace pw::Online {

// Base of every backend request body; a request without fields is sent as "{}".
struct OnlineRequestCommon {
    template <class Self, class V>
    static void Fields(Self&, V&) {}
};

}  // namespace pw::Online
