// Addresses the web requests are asked to reach (from settings, redirects): any bytes are
// allowed or refused without a fault, and only HTTPS or loopback plain HTTP is ever allowed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string reason = pw::RefusalReason(url);
    if (reason.empty()) {
        const bool loopback = pw::IsLoopbackHttpUrl(url);
        const bool https = url.size() >= 6 && (url[0] | 0x20) == 'h' && (url[4] | 0x20) == 's';
        if (!loopback && !https) {
            std::abort();
        }
    }
    return 0;
}
