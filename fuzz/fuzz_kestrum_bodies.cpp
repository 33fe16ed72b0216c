// What the analytics client reads: the event service's answer and its own backup file, which
// anything on the device may have damaged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analytics/kestrum_api.h"
#include "record_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pw::fuzz::RecordRoundTrip<pw::Kestrum::PostEventsResult>(text);
    pw::fuzz::RecordRoundTrip<pw::Kestrum::Api::EventFileBackup>(text);
    return 0;
}
