#include "online/backend_records.h"

#include <algorithm>
#include <cctype>

namespace pw::Online {
namespace {

// Parsed once it parses; a text that does not parse is tried again on the next read.
DateTime ParsedOnce(const std::string& text, std::optional<DateTime>& cache) {
    if (!cache) {
        cache = DateTime::ParseIso8601(text);
    }
    return cache.value_or(DateTime::MinValue());
}

}  // namespace

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool PayoutId::IsDynamic() const {
    return LowerAscii(type).find("paypaldynamic") != std::string::npos;
}

DateTime PayoutStatus::CreatedAtDateTime() const {
    return ParsedOnce(createdAt, createdAtParsed_);
}

DateTime WalletLog::Entry::CreatedAt() const {
    return ParsedOnce(created_at, createdAtParsed_);
}

}  // namespace pw::Online
