#pragma once

#include <string>
#include <string_view>

namespace pw {

// Bytes of a plain text file as text: a leading UTF-8 byte-order mark is dropped and every
// ill-formed sequence becomes U+FFFD (one per maximal ill-formed subpart, as the Unicode
// standard recommends), so callers always get valid UTF-8 and one bad byte loses nothing else.
class Utf8Text {
  public:
    static std::string Decode(std::string_view bytes);
};

}  // namespace pw
