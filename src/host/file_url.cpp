/*
 * Turns a "file:" address into a local path or gives nothing. The scheme is matched, the query and
 * fragment are cut, the authority is checked, and what starts at the first slash is
 * percent-decoded.
 */
#include "host/file_url.h"

#include <cstddef>

namespace pw {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> LocalPathFromFileUrl(std::string_view address) {
    constexpr std::string_view kScheme = "file://";
    if (address.size() < kScheme.size() ||
        !EqualsIgnoreCase(address.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    address.remove_prefix(kScheme.size());
    // The cut comes before decoding, so an escaped "%3F" stays in the path as a '?' instead of
    // starting a query.
    const auto end = address.find_first_of("?#");
    if (end != std::string_view::npos) {
        address = address.substr(0, end);
    }
    const auto slash = address.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;  // no path at all
    }
    const std::string_view authority = address.substr(0, slash);
    if (!authority.empty() && !EqualsIgnoreCase(authority, "localhost")) {
        return std::nullopt;
    }
    const std::string_view encoded = address.substr(slash);
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '\0') {
            return std::nullopt;  // the file system would stop reading the name there
        }
        if (encoded[i] != '%') {
            path.push_back(encoded[i]);
            continue;
        }
        // Both hex digits must lie inside the text. In "/tmp/a%2" the '%' is at index 6 of 8
        // characters, so 6 + 2 >= 8 refuses it before anything past the end is read.
        if (i + 2 >= encoded.size()) {
            return std::nullopt;
        }
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // "%E2" gives 14 * 16 + 2 = 226, one raw byte; multi-byte characters form from successive
        // escapes.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return path;
}

}  // namespace pw
