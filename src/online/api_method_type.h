#pragma once

#include <cstdint>
#include <string_view>

namespace pw::Online {

// The values are the backend client's own and not contiguous.
enum class ApiMethodType : std::int32_t {
    POST = 1,
    GET = 3,
    PUT = 5,
    DELETE = 6,
};

// "POST", "PUT", "DELETE"; anything else is sent as "GET".
std::string_view MethodName(ApiMethodType method);

}  // namespace pw::Online
