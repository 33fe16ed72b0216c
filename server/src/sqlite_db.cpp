#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "connection_pool.h"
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
        // SQLite's own busy wait sleeps in steps of up to 100 ms; our connections only ever
        // wait on each other for microseconds (a checkpoint, a log restart), so spin briefly
        // and then nap in short steps, for up to about ten seconds.
        sqlite3_busy_handler(
            db_,
            [](void*, int attempt) {
                if (attempt > 100'000) {
                    return 0;
                }
                if (attempt < 50) {
                    std::this_thread::yield();
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                return 1;
            },
            nullptr);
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

// SQLite has one writer at a time. Writers queue here instead of polling the file lock, and
// the queue is committed in groups: the first writer to find no group running becomes its
// leader, runs every transaction queued by then inside one SQLite transaction (each in a
// savepoint of its own, so one that throws is undone alone) and commits once for all. Nobody
// hears back before that commit. Readers take a connection of their own and read a snapshot
// beside the writer (WAL); a thread of its own checkpoints the log ten times a second, so the
// file syncs of a checkpoint never run inside a commit and each has little to write.
class SqliteDb : public SqlDb {
  public:
    SqliteDb(std::string path, int readers) : path_(std::move(path)) {
        writer_ = std::make_unique<SqliteConnection>(path_);
        // The background checkpoints keep the log short; this is only the backstop.
        writer_->Run("PRAGMA wal_autocheckpoint=20000");
        for (int i = 0; i < readers; ++i) {
            readers_.Add(std::make_unique<SqliteConnection>(path_));
        }
        checkpointer_conn_ = std::make_unique<SqliteConnection>(path_);
        checkpointer_ = std::thread([this] { CheckpointLoop(); });
    }
    ~SqliteDb() override {
        {
            std::lock_guard lock(checkpoint_mutex_);
            stopping_ = true;
        }
        checkpoint_cv_.notify_all();
        checkpointer_.join();
        std::lock_guard lock(queue_mutex_);
        try {
            writer_->Run("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const SqlError&) {
        }
    }

    SqlDialect Dialect() const override { return SqlDialect::kSqlite; }

    void Write(const std::function<void(SqlTx&)>& body) override {
        Job job{&body, nullptr, false};
        std::unique_lock lock(queue_mutex_);
        queue_.push_back(&job);
        queue_cv_.wait(lock, [&] { return job.done || !leader_; });
        if (job.done) {
            if (job.error) {
                std::rethrow_exception(job.error);
            }
            return;
        }
        // A leader commits one group, the one holding its own transaction, and hands over:
        // looping on for later arrivals would keep its own answer waiting.
        leader_ = true;
        std::vector<Job*> group;
        group.swap(queue_);
        lock.unlock();
        RunGroup(group);
        lock.lock();
        for (Job* j : group) {
            j->done = true;
        }
        leader_ = false;
        queue_cv_.notify_all();
        if (job.error) {
            std::rethrow_exception(job.error);
        }
    }

    void Read(const std::function<void(SqlTx&)>& body) override {
        auto lease = readers_.Take();
        SqliteConnection* conn = lease.get().get();
        conn->Exec("BEGIN", {});
        try {
            body(*conn);
            conn->Exec("COMMIT", {});
        } catch (...) {
            try {
                conn->Run("ROLLBACK");
            } catch (const SqlError&) {
            }
            throw;
        }
    }

  private:
    struct Job {
        const std::function<void(SqlTx&)>* body;
        std::exception_ptr error;
        bool done = false;
    };

    void RunGroup(const std::vector<Job*>& group) {
        SqliteConnection& c = *writer_;
        try {
            c.Exec("BEGIN IMMEDIATE", {});
        } catch (...) {
            for (Job* j : group) {
                j->error = std::current_exception();
            }
            return;
        }
        for (Job* j : group) {
            try {
                c.Exec("SAVEPOINT job", {});
                (*j->body)(c);
                c.Exec("RELEASE job", {});
            } catch (...) {
                j->error = std::current_exception();
                try {
                    c.Exec("ROLLBACK TO job", {});
                    c.Exec("RELEASE job", {});
                } catch (const SqlError&) {
                }
            }
        }
        try {
            c.Exec("COMMIT", {});
        } catch (...) {
            // Nothing of the group is kept; every one of its writers hears so.
            const auto error = std::current_exception();
            try {
                c.Run("ROLLBACK");
            } catch (const SqlError&) {
            }
            for (Job* j : group) {
                if (!j->error) {
                    j->error = error;
                }
            }
        }
    }

    void CheckpointLoop() {
        std::unique_lock lock(checkpoint_mutex_);
        while (!stopping_) {
            checkpoint_cv_.wait_for(lock, std::chrono::milliseconds(100));
            if (stopping_) {
                break;
            }
            lock.unlock();
            try {
                checkpointer_conn_->Run("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const SqlError&) {
            }
            lock.lock();
        }
    }

    std::string path_;
    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::vector<Job*> queue_;
    bool leader_ = false;
    std::unique_ptr<SqliteConnection> writer_;
    ConnectionPool<SqliteConnection> readers_;
    std::unique_ptr<SqliteConnection> checkpointer_conn_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_cv_;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<SqlDb> OpenSqliteDb(const std::string& path, int pool_size) {
    return std::make_unique<SqliteDb>(path, pool_size < 1 ? 1 : pool_size);
}

}  // namespace pw::server
