#pragma once

#include <string>

namespace pw::Online {

// The client's credentials and identity. The key and token are secrets from the build
// settings ("apiKey", "appToken"); they go only into request headers, never into a log.
struct ApiKeys {
    std::string prodKey;
    std::string appToken;
    std::string packageName;
    std::string version;

    // Made on first use from the build settings and the host's app identity.
    static const ApiKeys& Default();
};

}  // namespace pw::Online
