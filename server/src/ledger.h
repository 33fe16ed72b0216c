#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sql.h"
#include "wire.h"

namespace pw::server {

struct Balances {
    std::int64_t vault = 0;
    std::int64_t wallet = 0;
};

struct PendingPlaytime {
    std::int64_t amount = 0;
    std::string start;
    std::string end;
};

struct EventBatchResult {
    int total = 0;
    int stored = 0;
    int duplicates = 0;
    int invalid = 0;
    std::vector<std::string> results;  // per line: "stored", "duplicate" or "invalid"
};

// Everything money does in one place: the vault and the wallet of a user are columns of the
// user's row, and every change to them writes its ledger entry in the same transaction, so
// the ledger always sums to the balances. A refused operation throws ApiError and books
// nothing. Both stores run the same statements.
class Ledger {
  public:
    Ledger(SqlDb& db, std::function<std::int64_t()> now_ms);

    // Creates the tables when they are missing.
    void Migrate();

    // Account creation: the confirmed user id for a candidate. With `assign_new_id`, a
    // candidate seen for the first time gets a fresh id (kept for that candidate).
    std::string Register(const std::string& candidate, bool assign_new_id);

    // Refuses unknown users (404) and banned ones (403).
    void RequireActive(const std::string& user);

    std::string Profile(const std::string& user);
    void StoreProfile(const std::string& user, const std::string& body);

    Balances GetBalances(const std::string& user);
    std::int64_t CreditImpression(const std::string& user, std::int64_t amount);
    void ClaimWelcomeBonus(const std::string& user, std::int64_t amount);
    Balances Transfer(const std::string& user, std::int64_t amount);

    // The playtime booked and not yet acknowledged; remembers what was seen, so that the
    // acknowledgement credits exactly that.
    PendingPlaytime LastSeenPlaytime(const std::string& user, bool mark_seen);
    std::int64_t AcknowledgePlaytime(const std::string& user);
    void BookPlaytime(const std::string& user, const PlaytimeBooking& booking);

    struct PayoutOrder {
        std::int64_t provider_id = 0;
        PayoutChoice option;
        std::int64_t units = 0;
        double amount = 0;
        std::string currency;
    };
    std::string RequestPayout(const std::string& user, const PayoutOrder& order);
    void SetPayoutStatus(const std::string& payout_id, const std::string& status);
    Json ListPayouts(const std::string& user);
    Json WalletEntries(const std::string& user, const std::string& currency);
    Json AdminUser(const std::string& user, const std::string& currency);

    void SetBanned(const std::string& user, bool banned);
    std::string StartPaypalLogin(const std::string& user, std::int64_t ttl_ms);
    // Ends a login session; returns false when the session is unknown, used or expired.
    bool FinishPaypalLogin(const std::string& token, bool approved);
    bool IsPaypalAuthorized(const std::string& user);

    EventBatchResult StoreEvents(const std::vector<EventLine>& lines);

    Json Totals();

  private:
    SqlDb& db_;
    std::function<std::int64_t()> now_ms_;
};

}  // namespace pw::server
