// File addresses: any bytes must either be refused or give a path that starts at the root and
// holds no NUL, so a loader can never be pointed past what the address says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/file_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const auto path = pw::LocalPathFromFileUrl(address);
    if (path) {
        if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos ||
            path->size() > size) {
            std::abort();
        }
    }
    return 0;
}
