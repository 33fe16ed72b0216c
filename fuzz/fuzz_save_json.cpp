// A save object's JSON text as it arrives from the backend or the save file: any bytes must be
// either read or refused with a reason, and whatever is read must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "persistence/save_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto first = pw::ReadSaveObject(text);
    if (!first) {
        if (first.error.empty()) {
            std::abort();
        }
        return 0;
    }

    const std::string written = pw::WriteJson(*first.value);
    std::string direct;  // the direct writer must give the same text
    pw::AppendJsonText(direct, *first.value);
    if (direct != written) {
        std::abort();
    }
    const auto second = pw::ReadSaveObject(written);
    if (!second || pw::WriteJson(*second.value) != written) {
        std::abort();
    }
    return 0;
}
