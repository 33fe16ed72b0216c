#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pw::server {

// A bound statement parameter. Text, whole numbers and doubles cover every column we keep.
using SqlValue = std::variant<std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

// One result row; both stores hand columns over as text (NULL as none) and the caller converts.
class SqlRow {
  public:
    explicit SqlRow(std::vector<std::optional<std::string>> columns)
        : columns_(std::move(columns)) {}
    bool IsNull(std::size_t i) const { return !columns_.at(i).has_value(); }
    std::string Text(std::size_t i) const { return columns_.at(i).value_or(""); }
    std::int64_t Int(std::size_t i) const;
    double Real(std::size_t i) const;

  private:
    std::vector<std::optional<std::string>> columns_;
};
using SqlRows = std::vector<SqlRow>;

// The statements of one transaction. SQL uses $1, $2, ... placeholders in both dialects.
class SqlTx {
  public:
    virtual ~SqlTx() = default;
    virtual SqlRows Query(const std::string& sql, const SqlParams& params = {}) = 0;
    // Returns the number of rows changed.
    virtual std::int64_t Exec(const std::string& sql, const SqlParams& params = {}) = 0;
    // A statement without parameters that is not prepared (schema changes).
    virtual void Script(const std::string& sql) = 0;
};

enum class SqlDialect { kSqlite, kPostgres };

// A database: transactions run whole or not at all. A function that throws rolls its
// transaction back and the exception reaches the caller; transient conflicts between concurrent
// writers (deadlocks, serialisation failures, a busy file) are retried before that.
class SqlDb {
  public:
    virtual ~SqlDb() = default;
    virtual SqlDialect Dialect() const = 0;
    virtual void Write(const std::function<void(SqlTx&)>& body) = 0;
    virtual void Read(const std::function<void(SqlTx&)>& body) = 0;
    // A cheap round trip, for the health check.
    bool Ping();
};

// Opens "postgresql://..." / "postgres://..." with libpqxx, anything else as an SQLite file.
std::unique_ptr<SqlDb> OpenSqlDb(const std::string& target, int pool_size);

// Raised for a database failure that is not the caller's fault (lost connection, full disk).
class SqlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace pw::server
