// What the analytics client reads: the event service's answer and its own backup file, which
// anything on the device may have damaged. Any bytes are read or refused with a reason; whatever
// is read writes and reads back unchanged, and the direct writer gives the same text as the
// tree writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analytics/kestrum_api.h"
#include "persistence/json_record.h"

namespace {

template <class T>
void RoundTrip(const std::string& text) {
    const auto first = pw::ReadJsonText<T>(text);
    if (!first) {
        if (first.error.empty()) {
            std::abort();
        }
        return;
    }
    const std::string written = pw::WriteJsonText(*first.value);
    std::string direct;
    pw::AppendJsonText(direct, *first.value);
    if (direct != written) {
        std::abort();
    }
    const auto second = pw::ReadJsonText<T>(written);
    if (!second || pw::WriteJsonText(*second.value) != written) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RoundTrip<pw::Kestrum::PostEventsResult>(text);
    RoundTrip<pw::Kestrum::Api::EventFileBackup>(text);
    return 0;
}
