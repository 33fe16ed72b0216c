#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace pw::server {

// Idle connections of a store; a transaction leases one for its length and the lease gives it
// back on every path. A lease may replace its connection (after a lost one).
template <typename Connection>
class ConnectionPool {
  public:
    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> conn)
            : pool_(pool), conn_(std::move(conn)) {}
        ~Lease() { pool_.GiveBack(std::move(conn_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::unique_ptr<Connection>& get() { return conn_; }

      private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> conn_;
    };

    void Add(std::unique_ptr<Connection> conn) { GiveBack(std::move(conn)); }

    Lease Take() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !idle_.empty(); });
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }

  private:
    void GiveBack(std::unique_ptr<Connection> conn) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(conn));
        cv_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace pw::server
