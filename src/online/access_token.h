#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "online/backend_records.h"

namespace pw::Online {

// The middle part of an access token as text: the token is three "."-separated parts, the
// middle one base64 (either alphabet: the standard one or the URL-safe one of web tokens),
// padded with "=" to a multiple of four. None when there are fewer than three parts or the
// part is not base64.
std::optional<std::string> DecodeToken(std::string_view token);

// The token's claims. Web tokens carry some claims as numbers (`exp`); they are read as their
// JSON text, so a numeric claim never hides the subject. None, with the reason, when the text
// is not a JSON object or a claim is neither text nor number.
std::optional<TokenStructure> ParseTokenStructure(std::string_view json, std::string* error);

}  // namespace pw::Online
