#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What travels on the wire: the parsing and checking of every request body, header value and
// operator file the server reads from outside, kept apart from the handlers so each can be
// tested and fuzzed on its own.
namespace pw::server {

using Json = nlohmann::ordered_json;

// An answer with an error record { "err": message, "code": code } and an HTTP status.
class ApiError : public std::runtime_error {
  public:
    ApiError(int status, std::string message, int code = 0)
        : std::runtime_error(message), status_(status), code_(code == 0 ? status : code) {}
    int status() const { return status_; }
    int code() const { return code_; }

  private:
    int status_;
    int code_;
};

// The error code the welcome bonus answers once it has been credited.
inline constexpr int kWelcomeBonusTakenCode = 120;
// Upper bound of one amount in any request, far above anything the game moves at once.
inline constexpr std::int64_t kMaxAmount = 1'000'000'000;
inline constexpr std::size_t kMaxProfileBytes = 256 * 1024;
inline constexpr std::size_t kMaxEventsPerBatch = 1000;

// 1 to 128 characters of letters, digits and "-_.:", the shape of the ids the attribution
// service and our own assignment hand out.
bool IsValidUserId(std::string_view id);

// Parses a body that must be one JSON object; 400 otherwise.
Json ParseObject(std::string_view body);

struct TransferRequest {
    std::int64_t amount = 0;
    std::string currency;
};
TransferRequest ParseTransferRequest(std::string_view body, std::string_view currency);

struct PayoutChoice {
    std::string type;
    std::int64_t id = 0;
};
PayoutChoice ParsePayoutRequest(std::string_view body);

struct DynamicPayoutChoice {
    PayoutChoice option;
    double amount = 0;
};
DynamicPayoutChoice ParseDynamicPayoutRequest(std::string_view body);

// The profile body must read as the game's save object: a JSON object whose known keys hold
// values of their record's types. Unknown keys are kept, as the game ignores them.
void CheckSaveObject(std::string_view body);
// A fresh save object, what a new player downloads.
const std::string& DefaultSaveObject();

struct EventLine {
    bool valid = false;
    std::string id;
    std::string name;
    std::string type;
    std::string user_id;
    std::int64_t timestamp = 0;
    std::string text;  // the line as received, re-serialised
};
// The event service's body { "events": [ ... ] }. A malformed line is kept as invalid, so the
// answer can count it; a malformed body is a 400.
std::vector<EventLine> ParseEventBatch(std::string_view body);

struct PlaytimeBooking {
    std::int64_t amount = 0;
    std::string start;
    std::string end;
};
PlaytimeBooking ParsePlaytimeBooking(std::string_view body, std::string_view now_iso);

std::string ParsePayoutStatusChange(std::string_view body);  // "paid" or "failed"

struct FaultRule {
    std::string prefix;
    double error_rate = 0;
    int status = 503;
    int delay_ms = 0;
    double drop_rate = 0;
    double garbage_rate = 0;
    std::int64_t limit = -1;  // requests the rule still applies to; -1 without end
};
std::vector<FaultRule> ParseFaultRules(std::string_view body);
Json FaultRulesJson(const std::vector<FaultRule>& rules);

struct PayoutOptionDef {
    std::string type;
    std::int64_t id = 0;
    std::string name;
    std::string image_path;
    double amount = 0;
    std::string currency;
    std::int64_t units = 0;
    std::int64_t rate = 0;
    std::string exchange_currency;
};
struct PayoutProviderDef {
    std::int64_t id = 0;
    std::string name;
    std::string image_path;
    std::string description;
    std::vector<PayoutOptionDef> options;
};
// The operator's economy file: the vault currency, the welcome bonus and impression credit,
// and the payout providers with their options.
struct Economy {
    std::string currency = "vouchers";
    std::int64_t welcome_bonus = 0;
    std::int64_t impression_credit = 0;
    std::vector<PayoutProviderDef> providers;

    const PayoutOptionDef* FindOption(const PayoutChoice& choice,
                                      const PayoutProviderDef** provider) const;
    // The providers as the client reads them; image paths starting with "/" are made absolute
    // against `base`.
    Json ProvidersJson(std::string_view base) const;
};
Economy ParseEconomy(std::string_view text);

// UTC text with milliseconds, "2026-12-23T17:40:00.123Z".
std::string IsoTime(std::int64_t unix_ms);
// Compares secrets in constant time.
bool SecretEquals(std::string_view a, std::string_view b);
// A random version-4 UUID.
std::string NewUuid();
// A random URL-safe token of 32 bytes of entropy.
std::string NewToken();

}  // namespace pw::server
