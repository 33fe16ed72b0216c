/*
 * Converts column text to numbers on demand, reading NULL as zero, and probes a database with a
 * trivial query inside a read transaction.
 */
#include "sql.h"

#include <charconv>
#include <cstdlib>

namespace pw::server {

std::int64_t SqlRow::Int(std::size_t i) const {
    const auto& c = columns_.at(i);
    if (!c) {
        return 0;
    }
    std::int64_t v = 0;
    const char* begin = c->data();
    const char* end = begin + c->size();
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end) {
        // Sums over whole numbers come back as "12.0" from some drivers.
        return static_cast<std::int64_t>(std::strtod(c->c_str(), nullptr));
    }
    return v;
}

bool SqlDb::Ping() {
    // A standard exception from opening, running or ending the transaction becomes false, so a
    // health check need not catch it.
    try {
        Read([](SqlTx& tx) { tx.Query("SELECT 1"); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

double SqlRow::Real(std::size_t i) const {
    const auto& c = columns_.at(i);
    return c ? std::strtod(c->c_str(), nullptr) : 0.0;
}

}  // namespace pw::server
