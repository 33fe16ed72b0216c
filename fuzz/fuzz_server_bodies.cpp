// Every request body the server parses: any bytes are either read or refused with an error
// record, never a crash or another exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wire.h"

namespace {
// Accepts two outcomes, a normal return or an ApiError with a 4xx status and a message. Another
// exception type is not caught here, so it leaves the target and ends the process.
template <typename F>
void Refused(F&& parse) {
    try {
        parse();
    } catch (const pw::server::ApiError& e) {
        if (e.status() < 400 || e.status() >= 500 || std::string_view(e.what()).empty()) {
            std::abort();
        }
    }
}
}  // namespace

// Gives the same bytes to one parser after another, each in its own Refused call so that a refusal
// does not keep the later ones from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pw::server;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Refused([&] { ParseTransferRequest(text, "vouchers"); });
    Refused([&] { ParsePayoutRequest(text); });
    Refused([&] { ParseDynamicPayoutRequest(text); });
    Refused([&] { CheckSaveObject(text); });
    Refused([&] {
        for (const auto& line : ParseEventBatch(text)) {
            if (line.valid && (line.id.empty() || line.text.empty())) {
                std::abort();
            }
        }
    });
    Refused([&] { ParsePlaytimeBooking(text, "2026-01-01T00:00:00.000Z"); });
    Refused([&] { ParsePayoutStatusChange(text); });
    Refused([&] { FaultRulesJson(ParseFaultRules(text)); });
    Refused([&] {
        const Economy e = ParseEconomy(text);
        // Dumping matters too: the JSON library throws its own exception on invalid UTF-8, which
        // Refused would let through.
        e.ProvidersJson("http://127.0.0.1").dump();
    });
    IsValidUserId(text);
    return 0;
}
