/*
 * Keeps users' units in two balances, vault and wallet, next to a journal of signed entries, and
 * stores profiles, playtime, payouts, login tokens and events in the same database. Units enter
 * the vault as credits, move to the wallet by transfer and leave it by payout; a failed payout
 * puts them back. Balance changes are single conditional updates, and the matching journal entry
 * is written in the same transaction body, which lets Totals check one against the other. When
 * such an update finds no row, a second query works out which error to throw. Migrate has to run
 * before the other methods, as it creates the tables they use.
 */
#include "ledger.h"

#include <algorithm>

namespace pw::server {
namespace {

// Credits that bring units into the system; everything else moves them between accounts.
constexpr const char* kCreditKinds = "('impression', 'welcome_bonus', 'playtime')";

// Returns the statements in the order they must run: users comes before the tables that reference
// it, and counters before its seed rows. They can be run again at every start. CREATE TABLE IF NOT
// EXISTS leaves an existing table as it is, so a column added here does not reach a database that
// already has the table.
std::vector<std::string> Schema(SqlDialect d) {
    const bool pg = d == SqlDialect::kPostgres;
    // PostgreSQL's INTEGER has 32 bits, too few for times in milliseconds; SQLite's INTEGER holds
    // 64.
    const std::string big = pg ? "BIGINT" : "INTEGER";
    // SQLite's rowid grows by itself; AUTOINCREMENT would only add a page write per insert to
    // keep ids of deleted rows unused, and nothing here is deleted.
    const std::string serial = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY";
    // REAL is single precision in PostgreSQL but double precision in SQLite, so the names differ
    // to get the same precision.
    const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
    // The CHECK constraints on vault and wallet back up the conditions in the updates: a statement
    // that would take a balance below zero fails. The counters are seeded here because StoreEvents
    // only updates them, and ON CONFLICT DO NOTHING keeps their values over a restart.
    std::vector<std::string> s = {
        "CREATE TABLE IF NOT EXISTS users ("
        " user_id TEXT PRIMARY KEY,"
        " created_at " +
            big +
            " NOT NULL,"
            " banned INTEGER NOT NULL DEFAULT 0,"
            " paypal_auth INTEGER NOT NULL DEFAULT 0,"
            " welcome_claimed INTEGER NOT NULL DEFAULT 0,"
            " vault " +
            big +
            " NOT NULL DEFAULT 0 CHECK (vault >= 0),"
            " wallet " +
            big +
            " NOT NULL DEFAULT 0 CHECK (wallet >= 0),"
            " playtime_seen " +
            big + " NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS identities (candidate TEXT PRIMARY KEY, user_id TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS profiles (user_id TEXT PRIMARY KEY REFERENCES users(user_id),"
        " body TEXT NOT NULL, updated_at " +
            big + " NOT NULL)",
        "CREATE TABLE IF NOT EXISTS ledger (id " + serial +
            ","
            " user_id TEXT NOT NULL REFERENCES users(user_id),"
            " account TEXT NOT NULL CHECK (account IN ('vault', 'wallet')),"
            " kind TEXT NOT NULL, amount " +
            big +
            " NOT NULL, ref TEXT NOT NULL DEFAULT '',"
            " created_at " +
            big + " NOT NULL)",
        "CREATE INDEX IF NOT EXISTS ledger_user ON ledger (user_id, account, id)",
        "CREATE TABLE IF NOT EXISTS payouts (id TEXT PRIMARY KEY,"
        " user_id TEXT NOT NULL REFERENCES users(user_id),"
        " provider_id " +
            big + " NOT NULL, option_type TEXT NOT NULL, option_id " + big +
            " NOT NULL,"
            " units " +
            big + " NOT NULL CHECK (units > 0), amount " + real +
            " NOT NULL,"
            " currency TEXT NOT NULL, status TEXT NOT NULL,"
            " created_at " +
            big + " NOT NULL, updated_at " + big + " NOT NULL)",
        "CREATE INDEX IF NOT EXISTS payouts_user ON payouts (user_id, created_at)",
        "CREATE TABLE IF NOT EXISTS playtime (id " + serial +
            ","
            " user_id TEXT NOT NULL REFERENCES users(user_id),"
            " amount " +
            big +
            " NOT NULL CHECK (amount > 0), start_at TEXT NOT NULL,"
            " end_at TEXT NOT NULL, acked INTEGER NOT NULL DEFAULT 0, created_at " +
            big + " NOT NULL)",
        "CREATE INDEX IF NOT EXISTS playtime_user ON playtime (user_id, acked, id)",
        "CREATE TABLE IF NOT EXISTS login_sessions (token TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
        " expires_at " +
            big + " NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS events (event_id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
        " event_name TEXT NOT NULL, event_type TEXT NOT NULL, event_timestamp " +
            big +
            " NOT NULL,"
            " body TEXT NOT NULL, received_at " +
            big + " NOT NULL)",
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value " + big + " NOT NULL)",
        "INSERT INTO counters (name, value) VALUES ('events_received', 0), ('events_duplicate', 0),"
        " ('events_invalid', 0) ON CONFLICT (name) DO NOTHING",
    };
    // The ledger is append-only: a correction is a new entry, never an edit.
    if (pg) {
        // The function body holds semicolons between the $f$ quotes, so this string has to reach
        // the database in one piece and must not be split at semicolons.
        s.push_back(
            "CREATE OR REPLACE FUNCTION ledger_append_only() RETURNS trigger AS $f$ BEGIN "
            "RAISE EXCEPTION 'the ledger is append-only'; END $f$ LANGUAGE plpgsql");
        // Dropped first so that the plain CREATE TRIGGER below succeeds on a database that already
        // has the trigger.
        s.push_back("DROP TRIGGER IF EXISTS ledger_append_only ON ledger");
        s.push_back(
            "CREATE TRIGGER ledger_append_only BEFORE UPDATE OR DELETE ON ledger FOR EACH ROW "
            "EXECUTE FUNCTION ledger_append_only()");
    } else {
        // A SQLite trigger names one event, so update and delete each need their own, where
        // PostgreSQL covers both with one.
        s.push_back(
            "CREATE TRIGGER IF NOT EXISTS ledger_no_update BEFORE UPDATE ON ledger BEGIN "
            "SELECT RAISE(ABORT, 'the ledger is append-only'); END");
        s.push_back(
            "CREATE TRIGGER IF NOT EXISTS ledger_no_delete BEFORE DELETE ON ledger BEGIN "
            "SELECT RAISE(ABORT, 'the ledger is append-only'); END");
    }
    return s;
}

[[noreturn]] void UnknownUser() {
    throw ApiError(404, "unknown user");
}
[[noreturn]] void Banned() {
    throw ApiError(403, "user is banned");
}

// After a conditional update found no row: says why, in the order the caller's condition
// checks. Returns the user's row (banned, vault, wallet, paypal_auth, welcome_claimed).
SqlRow ExplainUser(SqlTx& tx, const std::string& user) {
    // Callers read this row by position: GetBalances takes columns 1 and 2, RequestPayout and
    // IsPaypalAuthorized column 3. Add new columns at the end.
    auto rows = tx.Query(
        "SELECT banned, vault, wallet, paypal_auth, welcome_claimed FROM users WHERE user_id = $1",
        {user});
    if (rows.empty()) {
        UnknownUser();
    }
    if (rows[0].Int(0) != 0) {
        Banned();
    }
    return rows[0];
}

// Writes the journal entry only; the caller changes the balance in users by the same signed amount
// in the same transaction, or Totals no longer balances. The ref is the payout id for payouts and
// refunds and empty for the other kinds.
void AppendEntry(SqlTx& tx, const std::string& user, const char* account, const char* kind,
                 std::int64_t amount, const std::string& ref, std::int64_t now) {
    tx.Exec(
        "INSERT INTO ledger (user_id, account, kind, amount, ref, created_at)"
        " VALUES ($1, $2, $3, $4, $5, $6)",
        {user, std::string(account), std::string(kind), amount, ref, now});
}

}  // namespace

// Holds a reference to the store, which must outlive the ledger. Every time stamp and expiry comes
// from now_ms, so a shifted clock moves them all together.
Ledger::Ledger(SqlDb& db, std::function<std::int64_t()> now_ms)
    : db_(db), now_ms_(std::move(now_ms)) {}

void Ledger::Migrate() {
    const auto statements = Schema(db_.Dialect());
    // The whole schema goes into one transaction. On PostgreSQL the advisory lock taken first is
    // held until that transaction ends, so a second server waits and then finds the tables in
    // place.
    db_.Write([&](SqlTx& tx) {
        if (db_.Dialect() == SqlDialect::kPostgres) {
            // Several servers may start at once on one database.
            tx.Script("SELECT pg_advisory_xact_lock(727001)");
        }
        for (const auto& s : statements) {
            tx.Script(s);
        }
    });
}

// Can be repeated for the same candidate and gives the same id while assign_new_id stays the same.
// Without it the candidate itself becomes the user id; with it the candidate is only a key to an
// id made here.
std::string Ledger::Register(const std::string& candidate, bool assign_new_id) {
    std::string id = candidate;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        if (assign_new_id) {
            tx.Exec(
                "INSERT INTO identities (candidate, user_id) VALUES ($1, $2)"
                " ON CONFLICT (candidate) DO NOTHING",
                {candidate, NewUuid()});
            // Read back rather than taken from the insert, because an earlier mapping wins. If the
            // candidate was first given id A, a second call offers B, the insert does nothing and
            // this returns A.
            id = tx.Query("SELECT user_id FROM identities WHERE candidate = $1", {candidate})
                     .at(0)
                     .Text(0);
        }
        // For a known user this does nothing, so registering again keeps balances, flags and the
        // creation time.
        tx.Exec(
            "INSERT INTO users (user_id, created_at) VALUES ($1, $2)"
            " ON CONFLICT (user_id) DO NOTHING",
            {id, now});
    });
    return id;
}

// Throws 404 for a missing user and 403 for a banned one. The answer can be out of date once this
// returns, which is why the updates that credit, transfer or pay out test banned again themselves.
void Ledger::RequireActive(const std::string& user) {
    db_.Read([&](SqlTx& tx) { ExplainUser(tx, user); });
}

std::string Ledger::Profile(const std::string& user) {
    std::string body;
    db_.Read([&](SqlTx& tx) {
        // The LEFT JOIN tells two cases apart: no row means no such user, while a row with a null
        // body means a user who has not saved yet.
        auto rows = tx.Query(
            "SELECT u.banned, p.body FROM users u LEFT JOIN profiles p ON p.user_id = u.user_id"
            " WHERE u.user_id = $1",
            {user});
        if (rows.empty()) {
            UnknownUser();
        }
        if (rows[0].Int(0) != 0) {
            Banned();
        }
        // The default is only returned, not stored; a profile row first appears with StoreProfile.
        body = rows[0].IsNull(1) ? DefaultSaveObject() : rows[0].Text(1);
    });
    return body;
}

void Ledger::StoreProfile(const std::string& user, const std::string& body) {
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // Stops a missing or banned user before the write. The upsert after it replaces the body
        // whole, so the last save wins and nothing is merged.
        ExplainUser(tx, user);
        tx.Exec(
            "INSERT INTO profiles (user_id, body, updated_at) VALUES ($1, $2, $3)"
            " ON CONFLICT (user_id) DO UPDATE SET body = excluded.body,"
            " updated_at = excluded.updated_at",
            {user, body, now});
    });
}

Balances Ledger::GetBalances(const std::string& user) {
    Balances b;
    db_.Read([&](SqlTx& tx) {
        const SqlRow row = ExplainUser(tx, user);
        b.vault = row.Int(1);
        b.wallet = row.Int(2);
    });
    return b;
}

// Adds to the vault and returns its new balance.
std::int64_t Ledger::CreditImpression(const std::string& user, std::int64_t amount) {
    std::int64_t vault = 0;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // Test and addition are one statement, so two credits at the same time both count; reading
        // the balance first and writing it back could lose one.
        auto rows = tx.Query(
            "UPDATE users SET vault = vault + $2 WHERE user_id = $1 AND banned = 0 RETURNING vault",
            {user, amount});
        // ExplainUser throws for a missing or banned user. The throw after it covers a user who
        // became active between the two statements, so rows[0] is not read from an empty result.
        if (rows.empty()) {
            ExplainUser(tx, user);
            UnknownUser();
        }
        vault = rows[0].Int(0);
        // A zero amount still returns the balance but leaves no journal entry.
        if (amount > 0) {
            AppendEntry(tx, user, "vault", "impression", amount, "", now);
        }
    });
    return vault;
}

void Ledger::ClaimWelcomeBonus(const std::string& user, std::int64_t amount) {
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // The flag is tested and set in the same statement that adds the units, so of two
        // simultaneous claims only one finds welcome_claimed = 0.
        auto rows = tx.Query(
            "UPDATE users SET welcome_claimed = 1, vault = vault + $2"
            " WHERE user_id = $1 AND banned = 0 AND welcome_claimed = 0 RETURNING vault",
            {user, amount});
        // An active user who gets this far has already claimed. The error carries its own code, so
        // a caller can tell it from other 409 answers.
        if (rows.empty()) {
            ExplainUser(tx, user);
            throw ApiError(409, "the welcome bonus was already credited", kWelcomeBonusTakenCode);
        }
        // With a bonus of zero the claim is still used up; only the journal entry is left out.
        if (amount > 0) {
            AppendEntry(tx, user, "vault", "welcome_bonus", amount, "", now);
        }
    });
}

// Moves units from vault to wallet and returns both new balances. With 120 in the vault and 30 in
// the wallet, a transfer of 50 gives 70 and 80, with entries of -50 and +50.
Balances Ledger::Transfer(const std::string& user, std::int64_t amount) {
    Balances b;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        auto rows = tx.Query(
            "UPDATE users SET vault = vault - $2, wallet = wallet + $2"
            " WHERE user_id = $1 AND banned = 0 AND vault >= $2 RETURNING vault, wallet",
            {user, amount});
        // ExplainUser goes first, so a missing or banned user gets 404 or 403; the shortage is
        // reported only for an active user.
        if (rows.empty()) {
            ExplainUser(tx, user);
            throw ApiError(409, "the vault holds fewer units than the transfer");
        }
        b.vault = rows[0].Int(0);
        b.wallet = rows[0].Int(1);
        AppendEntry(tx, user, "vault", "transfer", -amount, "", now);
        AppendEntry(tx, user, "wallet", "transfer", amount, "", now);
    });
    return b;
}

// Sums the playtime not yet acknowledged. With mark_seen it also records the highest booking id in
// that sum, which is the limit up to which AcknowledgePlaytime will credit.
PendingPlaytime Ledger::LastSeenPlaytime(const std::string& user, bool mark_seen) {
    PendingPlaytime p;
    const auto now = now_ms_();
    auto body = [&](SqlTx& tx) {
        ExplainUser(tx, user);
        // An aggregate without GROUP BY returns one row even when nothing is pending, so rows[0]
        // exists; the sum and highest id are then 0 and the times null. The times are compared as
        // text, so their order holds only if bookings use one sortable format.
        auto rows = tx.Query(
            "SELECT COALESCE(SUM(amount), 0), MIN(start_at), MAX(end_at), COALESCE(MAX(id), 0)"
            " FROM playtime WHERE user_id = $1 AND acked = 0",
            {user});
        p.amount = rows[0].Int(0);
        // With nothing pending, start and end both become the current time.
        p.start = rows[0].IsNull(1) ? IsoTime(now) : rows[0].Text(1);
        p.end = rows[0].IsNull(2) ? IsoTime(now) : rows[0].Text(2);
        // With nothing pending this stores 0, and an acknowledgement that follows credits nothing.
        if (mark_seen) {
            tx.Exec("UPDATE users SET playtime_seen = $2 WHERE user_id = $1",
                    {user, rows[0].Int(3)});
        }
    };
    // Only the marking variant changes a row, so the plain query can use a read transaction.
    if (mark_seen) {
        db_.Write(body);
    } else {
        db_.Read(body);
    }
    return p;
}

// Credits to the vault the playtime the user was last shown and returns the amount. If bookings 4
// and 5 were shown, playtime_seen is 5; a booking 6 made afterwards stays pending until it has
// been shown too. A repeated call returns 0 without an error.
std::int64_t Ledger::AcknowledgePlaytime(const std::string& user) {
    std::int64_t credited = 0;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // Locks the user's row first, so two acknowledgements of one user queue up here.
        auto rows = tx.Query(
            "UPDATE users SET playtime_seen = playtime_seen WHERE user_id = $1 AND banned = 0"
            " RETURNING playtime_seen",
            {user});
        if (rows.empty()) {
            ExplainUser(tx, user);
            UnknownUser();
        }
        const std::int64_t seen = rows[0].Int(0);
        // Reset inside the body, so that running it again would not add to an earlier sum.
        credited = 0;
        // Marking the bookings and reading their amounts is one statement, so each booking is
        // counted in one acknowledgement only.
        for (const auto& r : tx.Query("UPDATE playtime SET acked = 1 WHERE user_id = $1"
                                      " AND acked = 0 AND id <= $2 RETURNING amount",
                                      {user, seen})) {
            credited += r.Int(0);
        }
        if (credited > 0) {
            tx.Exec("UPDATE users SET vault = vault + $2 WHERE user_id = $1", {user, credited});
            AppendEntry(tx, user, "vault", "playtime", credited, "", now);
        }
    });
    return credited;
}

// Records playtime without touching the vault; the units arrive there through AcknowledgePlaytime.
// A banned user can be booked, but the acknowledgement refuses while the ban lasts.
void Ledger::BookPlaytime(const std::string& user, const PlaytimeBooking& booking) {
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // Gives a missing user the usual 404 instead of a foreign key error from the insert.
        if (tx.Query("SELECT 1 FROM users WHERE user_id = $1", {user}).empty()) {
            UnknownUser();
        }
        tx.Exec(
            "INSERT INTO playtime (user_id, amount, start_at, end_at, created_at)"
            " VALUES ($1, $2, $3, $4, $5)",
            {user, booking.amount, booking.start, booking.end, now});
    });
}

// Takes the units out of the wallet at once and opens a pending payout, so they cannot be spent
// twice while it waits. With 1000 in the wallet, an order of 400 leaves 600 and an entry of -400.
std::string Ledger::RequestPayout(const std::string& user, const PayoutOrder& order) {
    const std::string id = NewUuid();
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        auto rows = tx.Query(
            "UPDATE users SET wallet = wallet - $2 WHERE user_id = $1 AND banned = 0"
            " AND paypal_auth = 1 AND wallet >= $2 RETURNING wallet",
            {user, order.units});
        // The reasons are tried in a fixed order: missing, banned, no PayPal login, and only then
        // too few units.
        if (rows.empty()) {
            const SqlRow row = ExplainUser(tx, user);
            if (row.Int(3) == 0) {
                throw ApiError(403, "PayPal login required");
            }
            throw ApiError(409, "the wallet holds fewer units than the payout");
        }
        tx.Exec(
            "INSERT INTO payouts (id, user_id, provider_id, option_type, option_id, units, amount,"
            " currency, status, created_at, updated_at)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'pending', $9, $9)",
            {id, user, order.provider_id, order.option.type, order.option.id, order.units,
             order.amount, order.currency, now});
        // The payout id as ref is what WalletEntries joins on to show the payout's details.
        AppendEntry(tx, user, "wallet", "payout", -order.units, id, now);
    });
    return id;
}

// Settles a pending payout once. The condition on 'pending' lets one of two simultaneous calls
// through; the other gets 409 with the status already set, so units are not refunded twice.
void Ledger::SetPayoutStatus(const std::string& payout_id, const std::string& status) {
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        auto rows = tx.Query(
            "UPDATE payouts SET status = $2, updated_at = $3 WHERE id = $1 AND status = 'pending'"
            " RETURNING user_id, units",
            {payout_id, status, now});
        if (rows.empty()) {
            auto found = tx.Query("SELECT status FROM payouts WHERE id = $1", {payout_id});
            if (found.empty()) {
                throw ApiError(404, "unknown payout");
            }
            throw ApiError(409, "the payout is already " + found[0].Text(0));
        }
        // Returns the units taken by RequestPayout as a new entry, since the journal cannot be
        // edited: -400 is followed by +400 with the same ref. The ban is not tested, so a banned
        // user's wallet gets them back as well.
        if (status == "failed") {
            const std::string user = rows[0].Text(0);
            const std::int64_t units = rows[0].Int(1);
            tx.Exec("UPDATE users SET wallet = wallet + $2 WHERE user_id = $1", {user, units});
            AppendEntry(tx, user, "wallet", "payout_refund", units, payout_id, now);
        }
    });
}

Json Ledger::ListPayouts(const std::string& user) {
    Json arr = Json::array();
    db_.Read([&](SqlTx& tx) {
        ExplainUser(tx, user);
        // The id settles the order of payouts created in the same millisecond.
        for (const auto& r : tx.Query(
                 "SELECT id, option_id, provider_id, option_type, status, created_at FROM payouts"
                 " WHERE user_id = $1 ORDER BY created_at, id",
                 {user})) {
            Json j;
            j["id"] = r.Text(0);
            j["optionId"] = r.Int(1);
            j["categoryId"] = r.Int(2);
            j["type"] = r.Text(3);
            j["status"] = r.Text(4);
            j["createdAt"] = IsoTime(r.Int(5));
            arr.push_back(std::move(j));
        }
    });
    return arr;
}

Json Ledger::WalletEntries(const std::string& user, const std::string& currency) {
    Json arr = Json::array();
    db_.Read([&](SqlTx& tx) {
        ExplainUser(tx, user);
        // Descending order with the limit keeps the newest 1000 entries; ascending order would
        // keep the oldest. The join is a LEFT JOIN because transfers have an empty ref and would
        // otherwise drop out of the list.
        auto rows = tx.Query(
            "SELECT l.kind, l.amount, l.created_at, p.provider_id, p.option_id, p.status, p.amount"
            " FROM ledger l LEFT JOIN payouts p ON p.id = l.ref"
            " WHERE l.user_id = $1 AND l.account = 'wallet' ORDER BY l.id DESC LIMIT 1000",
            {user});
        // Turns the newest-first rows back into oldest-first for the answer.
        std::reverse(rows.begin(), rows.end());
        for (const auto& r : rows) {
            Json j;
            j["type"] = r.Text(0);
            j["value"] = Json{{"amount", r.Int(1)}, {"currency", currency}};
            j["extra"] = Json{{"categoryId", r.Int(3)},
                              {"optionId", r.Int(4)},
                              {"status", r.Text(5)},
                              {"amount", r.Real(6)}};
            j["created_at"] = IsoTime(r.Int(2));
            arr.push_back(std::move(j));
        }
    });
    return arr;
}

Json Ledger::AdminUser(const std::string& user, const std::string& currency) {
    Json out;
    db_.Read([&](SqlTx& tx) {
        // Asks for the user directly instead of through ExplainUser, which would refuse a banned
        // user; here the ban is part of the answer.
        auto rows = tx.Query(
            "SELECT banned, vault, wallet, paypal_auth, welcome_claimed, created_at FROM users"
            " WHERE user_id = $1",
            {user});
        if (rows.empty()) {
            UnknownUser();
        }
        const SqlRow& u = rows[0];
        out["userId"] = user;
        out["banned"] = u.Int(0) != 0;
        out["vault"] = u.Int(1);
        out["wallet"] = u.Int(2);
        out["currency"] = currency;
        out["paypalAuthorized"] = u.Int(3) != 0;
        out["welcomeBonusCredited"] = u.Int(4) != 0;
        out["createdAt"] = IsoTime(u.Int(5));
        Json ledger = Json::array();
        for (const auto& r :
             tx.Query("SELECT id, account, kind, amount, ref, created_at FROM ledger"
                      " WHERE user_id = $1 ORDER BY id",
                      {user})) {
            ledger.push_back(Json{{"id", r.Int(0)},
                                  {"account", r.Text(1)},
                                  {"kind", r.Text(2)},
                                  {"amount", r.Int(3)},
                                  {"ref", r.Text(4)},
                                  {"createdAt", IsoTime(r.Int(5))}});
        }
        out["ledger"] = std::move(ledger);
        Json payouts = Json::array();
        for (const auto& r : tx.Query("SELECT id, option_type, option_id, units, amount, currency,"
                                      " status, created_at FROM payouts WHERE user_id = $1"
                                      " ORDER BY created_at, id",
                                      {user})) {
            payouts.push_back(Json{{"id", r.Text(0)},
                                   {"type", r.Text(1)},
                                   {"optionId", r.Int(2)},
                                   {"units", r.Int(3)},
                                   {"amount", r.Real(4)},
                                   {"currency", r.Text(5)},
                                   {"status", r.Text(6)},
                                   {"createdAt", IsoTime(r.Int(7))}});
        }
        out["payouts"] = std::move(payouts);
    });
    return out;
}

// Sets or lifts the ban and leaves balances and pending payouts alone. Repeating the same value
// still matches the row, so a count of 0 means the user does not exist.
void Ledger::SetBanned(const std::string& user, bool banned) {
    db_.Write([&](SqlTx& tx) {
        if (tx.Exec("UPDATE users SET banned = $2 WHERE user_id = $1",
                    {user, std::int64_t{banned ? 1 : 0}}) == 0) {
            UnknownUser();
        }
    });
}

std::string Ledger::StartPaypalLogin(const std::string& user, std::int64_t ttl_ms) {
    const std::string token = NewToken();
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        ExplainUser(tx, user);
        // Clears out old tokens of all users at each new login, which keeps the table from
        // growing. The strict comparison matches FinishPaypalLogin: a token made at 1000 with a
        // lifetime of 500 still works at 1500 and can be deleted from 1501.
        tx.Exec("DELETE FROM login_sessions WHERE expires_at < $1", {now});
        tx.Exec("INSERT INTO login_sessions (token, user_id, expires_at) VALUES ($1, $2, $3)",
                {token, user, now + ttl_ms});
    });
    return token;
}

// Uses up a token and returns whether it was usable, not whether the login was approved: a refused
// login also returns true and spends the token. Unknown, used and expired tokens all give false.
bool Ledger::FinishPaypalLogin(const std::string& token, bool approved) {
    bool ok = false;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        auto rows = tx.Query(
            "UPDATE login_sessions SET used = 1 WHERE token = $1 AND used = 0 AND expires_at >= $2"
            " RETURNING user_id",
            {token, now});
        // Leaves only the transaction body; ok stays false and the method returns it.
        if (rows.empty()) {
            return;
        }
        ok = true;
        if (approved) {
            tx.Exec("UPDATE users SET paypal_auth = 1 WHERE user_id = $1", {rows[0].Text(0)});
        }
    });
    return ok;
}

bool Ledger::IsPaypalAuthorized(const std::string& user) {
    bool authorized = false;
    db_.Read([&](SqlTx& tx) { authorized = ExplainUser(tx, user).Int(3) != 0; });
    return authorized;
}

// Stores a batch and reports one result per line, in the order of the input. A bad or repeated
// line does not stop the rest: one new, one repeated and one invalid line give a total of 3 with 1
// in each count.
EventBatchResult Ledger::StoreEvents(const std::vector<EventLine>& lines) {
    EventBatchResult result;
    const auto now = now_ms_();
    db_.Write([&](SqlTx& tx) {
        // Starts from an empty result inside the body, so that running it again would not count
        // lines twice.
        result = EventBatchResult{};
        result.total = static_cast<int>(lines.size());
        for (const auto& line : lines) {
            if (!line.valid) {
                ++result.invalid;
                result.results.emplace_back("invalid");
                continue;
            }
            // A conflict on event_id changes no row, and that count of 0 marks a duplicate. This
            // also catches an id repeated within the same batch, since the earlier line is already
            // inserted.
            const auto stored = tx.Exec(
                "INSERT INTO events (event_id, user_id, event_name, event_type, event_timestamp,"
                " body, received_at) VALUES ($1, $2, $3, $4, $5, $6, $7)"
                " ON CONFLICT (event_id) DO NOTHING",
                {line.id, line.user_id, line.name, line.type, line.timestamp, line.text, now});
            if (stored > 0) {
                ++result.stored;
                result.results.emplace_back("stored");
            } else {
                ++result.duplicates;
                result.results.emplace_back("duplicate");
            }
        }
        // Raised in the same transaction as the inserts, so counters and stored events move
        // together.
        const std::string bump = "UPDATE counters SET value = value + $2 WHERE name = $1";
        tx.Exec(bump, {std::string("events_received"), std::int64_t{result.total}});
        tx.Exec(bump, {std::string("events_duplicate"), std::int64_t{result.duplicates}});
        tx.Exec(bump, {std::string("events_invalid"), std::int64_t{result.invalid}});
    });
    return result;
}

// Sums up the whole system and tests that no units appeared or vanished.
Json Ledger::Totals() {
    Json out;
    db_.Read([&](SqlTx& tx) {
        auto users = tx.Query(
            "SELECT COUNT(*), COALESCE(SUM(vault), 0), COALESCE(SUM(wallet), 0),"
            " COALESCE(SUM(CASE WHEN vault < 0 OR wallet < 0 THEN 1 ELSE 0 END), 0) FROM users");
        const std::int64_t vaults = users[0].Int(1);
        const std::int64_t wallets = users[0].Int(2);
        // Counts only the kinds that bring units in. A new kind of credit has to be added to
        // kCreditKinds as well, or balanced turns false after its first use.
        const std::int64_t credited =
            tx.Query(std::string("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE kind IN ") +
                     kCreditKinds)[0]
                .Int(0);
        std::int64_t ledger_vaults = 0;
        std::int64_t ledger_wallets = 0;
        for (const auto& r :
             tx.Query("SELECT account, COALESCE(SUM(amount), 0) FROM ledger GROUP BY account")) {
            (r.Text(0) == "vault" ? ledger_vaults : ledger_wallets) = r.Int(1);
        }
        std::int64_t paid = 0;
        std::int64_t pending = 0;
        std::int64_t failed = 0;
        for (const auto& r :
             tx.Query("SELECT status, COALESCE(SUM(units), 0) FROM payouts GROUP BY status")) {
            const std::string s = r.Text(0);
            (s == "paid" ? paid : s == "pending" ? pending : failed) = r.Int(1);
        }
        out["users"] = users[0].Int(0);
        out["credited"] = credited;
        out["vaults"] = vaults;
        out["wallets"] = wallets;
        out["paid"] = paid;
        out["pending"] = pending;
        out["failed"] = failed;
        out["ledgerVaults"] = ledger_vaults;
        out["ledgerWallets"] = ledger_wallets;
        out["negativeBalances"] = users[0].Int(3);
        // Units credited must be in a vault, in a wallet, paid out or pending. Of 500 credited
        // with a payout of 200 pending, 300 remain in the balances and 300 + 200 = 500. Failed
        // payouts are left out because their units are back in a wallet and would count twice.
        // Each balance sum must also equal the sum of its journal entries.
        out["balanced"] = credited == vaults + wallets + paid + pending &&
                          ledger_vaults == vaults && ledger_wallets == wallets &&
                          users[0].Int(3) == 0;
        out["events"] = tx.Query("SELECT COUNT(*) FROM events")[0].Int(0);
        for (const auto& r : tx.Query("SELECT name, value FROM counters ORDER BY name")) {
            // The last branch takes any other name, so a new counter needs a branch of its own
            // here or it would overwrite eventsInvalid.
            out[r.Text(0) == "events_received"    ? "eventsReceived"
                : r.Text(0) == "events_duplicate" ? "eventsDuplicate"
                                                  : "eventsInvalid"] = r.Int(1);
        }
    });
    return out;
}

}  // namespace pw::server
