#pragma once

#include <string>

namespace pw::Online {

// Base of every backend answer body (and of the save object, which is one).
struct OnlineResultCommon {
    // The absolute address of the request that produced the result; set by the client after
    // parsing, never part of the JSON.
    std::string uri;

    template <class Self, class V>
    static void Fields(Self&, V&) {}
};

}  // namespace pw::Online
