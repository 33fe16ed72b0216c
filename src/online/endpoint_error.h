#pragma once

#include <cstdint>
#include <string>

namespace pw::Online {

// The backend's error body, and equally the client's own failure record: then `code` is the
// HTTP status (0 when no answer came) and `err` the transport's error text.
struct EndpointError {
    std::string err;
    std::int32_t code = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("err", self.err);
        v("code", self.code);
    }
    bool operator==(const EndpointError&) const = default;
};

}  // namespace pw::Online
