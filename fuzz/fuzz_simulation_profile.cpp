// A simulation profile: any bytes are either read as kinds in range or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto profile = pw::app::ParseProfile(text, &why);
    if (!profile) {
        if (why.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const auto& k : profile->kinds) {
        if (!(k.share > 0) || k.sessionsMin < 0 || k.sessionsMax > 6 ||
            k.sessionsMin > k.sessionsMax || k.spinsMin < 1 || k.spinsMin > k.spinsMax) {
            std::abort();
        }
    }
    return 0;
}
