#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sql.h"
#include "sql_backends.h"

namespace pw::server {
namespace {

// $N placeholders become SQLite's ?N, which bind by the same number.
std::string ToSqlite(const std::string& sql) {
    std::string out = sql;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') {
            out[i] = '?';
        }
    }
    return out;
}

class SqliteConnection : public SqlTx {
  public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw SqlError("cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        Run("PRAGMA journal_mode=WAL");
        // With WAL, NORMAL loses nothing a process crash could take: a committed transaction
        // is in the log before COMMIT returns. Only a power cut may drop the last commits.
        Run("PRAGMA synchronous=NORMAL");
        Run("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : cache_) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db_);
    }

    void Run(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw SqlError(std::string(sql) + ": " + msg);
        }
    }

    void Script(const std::string& sql) override { Run(sql.c_str()); }

    SqlRows Query(const std::string& sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = Prepare(sql, params);
        SqlRows rows;
        const int n = sqlite3_column_count(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> cols;
            cols.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                    cols.emplace_back();
                } else {
                    const auto* text = sqlite3_column_text(stmt, i);
                    cols.emplace_back(
                        std::string(reinterpret_cast<const char*>(text),
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
                }
            }
            rows.emplace_back(std::move(cols));
        }
        Finish(stmt, rc, sql);
        return rows;
    }

    std::int64_t Exec(const std::string& sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = Prepare(sql, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        Finish(stmt, rc, sql);
        return sqlite3_changes64(db_);
    }

  private:
    sqlite3_stmt* Prepare(const std::string& sql, const SqlParams& params) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* stmt = nullptr;
            const std::string translated = ToSqlite(sql);
            if (sqlite3_prepare_v3(db_, translated.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                   nullptr) != SQLITE_OK) {
                throw SqlError("prepare failed: " + std::string(sqlite3_errmsg(db_)) + " in " +
                               sql);
            }
            it = cache_.emplace(sql, stmt).first;
        }
        sqlite3_stmt* stmt = it->second;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int idx = static_cast<int>(i + 1);
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::int64_t>) {
                        sqlite3_bind_int64(stmt, idx, v);
                    } else if constexpr (std::is_same_v<T, double>) {
                        sqlite3_bind_double(stmt, idx, v);
                    } else {
                        sqlite3_bind_text(stmt, idx, v.data(), static_cast<int>(v.size()),
                                          SQLITE_TRANSIENT);
                    }
                },
                params[i]);
        }
        return stmt;
    }

    void Finish(sqlite3_stmt* stmt, int rc, const std::string& sql) {
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            throw SqlError("statement failed: " + std::string(sqlite3_errstr(rc)) + " (" +
                           sqlite3_errmsg(db_) + ") in " + sql);
        }
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// SQLite has one writer at a time; writers queue on a mutex here instead of polling the file
// lock, readers take a connection of their own and read a snapshot beside the writer (WAL).
class SqliteDb : public SqlDb {
  public:
    SqliteDb(std::string path, int readers) : path_(std::move(path)) {
        writer_ = std::make_unique<SqliteConnection>(path_);
        for (int i = 0; i < readers; ++i) {
            idle_readers_.push_back(std::make_unique<SqliteConnection>(path_));
        }
    }
    ~SqliteDb() override {
        std::lock_guard lock(write_mutex_);
        try {
            writer_->Run("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const SqlError&) {
        }
    }

    SqlDialect Dialect() const override { return SqlDialect::kSqlite; }

    void Write(const std::function<void(SqlTx&)>& body) override {
        std::lock_guard lock(write_mutex_);
        RunTx(*writer_, "BEGIN IMMEDIATE", body);
    }

    void Read(const std::function<void(SqlTx&)>& body) override {
        std::unique_ptr<SqliteConnection> conn;
        {
            std::unique_lock lock(pool_mutex_);
            pool_cv_.wait(lock, [&] { return !idle_readers_.empty(); });
            conn = std::move(idle_readers_.back());
            idle_readers_.pop_back();
        }
        struct Return {
            SqliteDb* self;
            std::unique_ptr<SqliteConnection>* conn;
            ~Return() {
                std::lock_guard lock(self->pool_mutex_);
                self->idle_readers_.push_back(std::move(*conn));
                self->pool_cv_.notify_one();
            }
        } give_back{this, &conn};
        RunTx(*conn, "BEGIN", body);
    }

    bool Ping() override {
        try {
            Read([](SqlTx& tx) { tx.Query("SELECT 1"); });
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

  private:
    static void RunTx(SqliteConnection& conn, const char* begin,
                      const std::function<void(SqlTx&)>& body) {
        conn.Run(begin);
        try {
            body(conn);
            conn.Run("COMMIT");
        } catch (...) {
            try {
                conn.Run("ROLLBACK");
            } catch (const SqlError&) {
            }
            throw;
        }
    }

    std::string path_;
    std::mutex write_mutex_;
    std::unique_ptr<SqliteConnection> writer_;
    std::mutex pool_mutex_;
    std::condition_variable pool_cv_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;
};

}  // namespace

std::unique_ptr<SqlDb> OpenSqliteDb(const std::string& path, int pool_size) {
    return std::make_unique<SqliteDb>(path, pool_size < 1 ? 1 : pool_size);
}

}  // namespace pw::server
