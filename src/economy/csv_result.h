#pragma once

#include <string>
#include <utility>

namespace pw {

// A parse or export outcome: the value, or the reason the table cannot be used. Table faults are
// data faults, so they travel as values rather than exceptions.
template <typename T>
struct CsvResult {
    T value{};
    std::string error;

    static CsvResult Ok(T v) { return CsvResult{std::move(v), {}}; }
    static CsvResult Fail(std::string reason) { return CsvResult{T{}, std::move(reason)}; }

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

}  // namespace pw
