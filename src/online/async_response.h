#pragma once

#include <optional>

#include "online/endpoint_error.h"

namespace pw::Online {

// The outcome of one logical call: a payload, or an error; neither when a 200 answer's body
// could not be read.
template <class TResult>
struct AsyncResponse {
    std::optional<TResult> payload;
    std::optional<EndpointError> error;
};

}  // namespace pw::Online
