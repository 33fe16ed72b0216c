/*
 * Runs the store's transactions on PostgreSQL through libpqxx. A caller passes a function to Write
 * or Read; it runs on a pooled connection inside one transaction, which commits when the function
 * returns and rolls back when it throws. Statements are prepared once per connection and then
 * reused by their SQL text. Write conflicts and deadlocks repeat the whole function, while other
 * database errors reach the caller as SqlError. The function that opens a store by its target,
 * PostgreSQL or SQLite, is here too.
 */
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <string>
#include <unordered_map>

#include "connection_pool.h"
#include "sql.h"
#include "sql_backends.h"

namespace pw::server {
namespace {

// Prepared statements belong to one server session, so the map lives and dies with its connection.
// A reconnect builds a new object and starts with an empty map.
struct PgConnection {
    explicit PgConnection(const std::string& url) : conn(url) {}
    pqxx::connection conn;
    std::unordered_map<std::string, std::string> prepared;  // SQL text -> statement name
};

// Keeps the order of the parameters, so the first one still fills $1. Numbers become their text
// form, 42 for instance "42", and the server converts them to the type the statement expects.
std::vector<std::string> ToText(const SqlParams& params) {
    std::vector<std::string> out;
    out.reserve(params.size());
    for (const auto& p : params) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    out.push_back(v);
                } else {
                    out.push_back(pqxx::to_string(v));
                }
            },
            p);
    }
    return out;
}

// Borrows the connection and the transaction from PostgresDb::Run and never commits itself. It is
// valid only while the body runs, so a body must not keep a reference to it.
class PgTx : public SqlTx {
  public:
    PgTx(PgConnection& c, pqxx::transaction_base& tx) : c_(c), tx_(tx) {}

    SqlRows Query(const std::string& sql, const SqlParams& params) override {
        const pqxx::result r = Run(sql, params);
        SqlRows rows;
        rows.reserve(r.size());
        for (const auto& row : r) {
            std::vector<std::optional<std::string>> cols;
            cols.reserve(row.size());
            for (const auto& field : row) {
                // A null field would read as an empty string, so it is stored as an empty optional
                // to keep the two apart.
                if (field.is_null()) {
                    cols.emplace_back();
                } else {
                    cols.emplace_back(std::string(field.c_str(), field.size()));
                }
            }
            rows.emplace_back(std::move(cols));
        }
        return rows;
    }

    // Sent unprepared, because a script may hold several statements and a prepared statement can
    // hold just one.
    void Script(const std::string& sql) override { tx_.exec(sql); }

    std::int64_t Exec(const std::string& sql, const SqlParams& params) override {
        return static_cast<std::int64_t>(Run(sql, params).affected_rows());
    }

  private:
    pqxx::result Run(const std::string& sql, const SqlParams& params) {
        auto it = c_.prepared.find(sql);
        if (it == c_.prepared.end()) {
            // Entries are never removed, so the map size gives an unused name: s0, then s1. The
            // key is the full SQL text; values belong in params, since each different text adds
            // another statement to the session.
            std::string name = "s" + std::to_string(c_.prepared.size());
            // Preparing comes before the map entry, so a statement the server rejects is not
            // remembered. Prepared statements survive a rollback, which keeps the map correct when
            // a transaction is repeated.
            c_.conn.prepare(name, sql);
            it = c_.prepared.emplace(sql, std::move(name)).first;
        }
        const auto text = ToText(params);
        return tx_.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(text));
    }

    PgConnection& c_;
    pqxx::transaction_base& tx_;
};

// A pool of connections; each transaction holds one for its length. Conflicts between
// concurrent writers (here or in another server process on the same database) are retried.
class PostgresDb : public SqlDb {
  public:
    // Opens every connection at once, so an unreachable server fails here and not at the first
    // query.
    PostgresDb(std::string url, int size) : url_(std::move(url)) {
        for (int i = 0; i < size; ++i) {
            pool_.Add(Connect());
        }
    }

    SqlDialect Dialect() const override { return SqlDialect::kPostgres; }

    void Write(const std::function<void(SqlTx&)>& body) override { Run(body, false); }
    void Read(const std::function<void(SqlTx&)>& body) override { Run(body, true); }

  private:
    std::unique_ptr<PgConnection> Connect() {
        try {
            return std::make_unique<PgConnection>(url_);
        } catch (const pqxx::broken_connection& e) {
            throw SqlError(std::string("cannot connect to PostgreSQL: ") + e.what());
        }
    }

    // The body may run up to kAttempts times, so it must reset any results it collects outside the
    // transaction and have no other outside effects. Exceptions of other types, such as a refusal
    // thrown by the body, pass through after the rollback.
    void Run(const std::function<void(SqlTx&)>& body, bool read_only) {
        auto lease = pool_.Take();
        std::unique_ptr<PgConnection>& conn = lease.get();

        for (int attempt = 1;; ++attempt) {
            try {
                // The pointer is null after an earlier call lost its connection; the next user of
                // the slot reconnects here.
                if (!conn || !conn->conn.is_open()) {
                    conn = Connect();
                }
                if (read_only) {
                    pqxx::read_transaction tx(conn->conn);
                    PgTx t(*conn, tx);
                    body(t);
                    tx.commit();
                } else {
                    pqxx::work tx(conn->conn);
                    PgTx t(*conn, tx);
                    body(t);
                    tx.commit();
                }
                return;
            } catch (const pqxx::in_doubt_error& e) {
                // The commit may have taken effect, so a repeat could book the same change twice.
                // The caller gets the error instead.
                conn.reset();
                throw SqlError(std::string("commit outcome unknown: ") + e.what());
            } catch (const pqxx::broken_connection& e) {
                conn.reset();
                throw SqlError(std::string("PostgreSQL connection lost: ") + e.what());
            } catch (const pqxx::serialization_failure&) {
                // Attempts 1 to 7 loop again at once and the eighth throws. The failed transaction
                // is already gone here, so the connection can start a new one. This handler and
                // the next must precede sql_error, their base class.
                if (attempt >= kAttempts) {
                    throw SqlError("too many write conflicts");
                }
            } catch (const pqxx::deadlock_detected&) {
                // Deadlocks and conflicts count against the same attempt limit.
                if (attempt >= kAttempts) {
                    throw SqlError("too many deadlocks");
                }
            } catch (const pqxx::sql_error& e) {
                // The connection stays in place, since a failed statement does not end the
                // session.
                throw SqlError(std::string("PostgreSQL: ") + e.what());
            }
        }
    }

    static constexpr int kAttempts = 8;
    std::string url_;
    ConnectionPool<PgConnection> pool_;
};

}  // namespace

// Sizes below 1 become 1, because an empty pool would have no connection to lend.
std::unique_ptr<SqlDb> OpenPostgresDb(const std::string& url, int pool_size) {
    return std::make_unique<PostgresDb>(url, pool_size < 1 ? 1 : pool_size);
}

// Any target without one of these two prefixes is taken as an SQLite file.
std::unique_ptr<SqlDb> OpenSqlDb(const std::string& target, int pool_size) {
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) {
        return OpenPostgresDb(target, pool_size);
    }
    return OpenSqliteDb(target, pool_size);
}

}  // namespace pw::server
