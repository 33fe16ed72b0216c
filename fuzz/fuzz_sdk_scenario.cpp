// A scenario file of the headless host's platform services: any bytes are either read or
// refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/headless/scripted_sdks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!pw::SdkScenario::Parse(text, &error) && error.empty()) {
        std::abort();
    }
    return 0;
}
