// An access token as the backend's authentication service hands it over: any bytes are decoded
// or refused, and decoded claims are read or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/access_token.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string token(reinterpret_cast<const char*>(data), size);
    if (const auto text = pw::Online::DecodeToken(token)) {
        std::string error;
        if (!pw::Online::ParseTokenStructure(*text, &error) && error.empty()) {
            std::abort();
        }
    }
    return 0;
}
