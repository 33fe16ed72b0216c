#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw {

// The local path a "file:" address names: "file://" with an empty or "localhost" authority and
// an absolute, percent-encoded path; a query or fragment is not part of the path. Any other
// address (another scheme, a remote authority, a bad escape, an encoded NUL) gives none.
std::optional<std::string> LocalPathFromFileUrl(std::string_view address);

}  // namespace pw
