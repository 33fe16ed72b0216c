// Plain local files (the analytics backup) sit in storage the player controls: any bytes must
// decode to valid UTF-8 text, keep valid text as it is, and grow at most threefold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/save_file_codec.h"
#include "persistence/utf8_text.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = pw::Utf8Text::Decode(bytes);
    Require(pw::SaveFileCodec::IsValidUtf8(text));
    Require(text.size() <= 3 * size);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    if (pw::SaveFileCodec::IsValidUtf8(bytes)) {
        Require(text == bytes);
    }
    // Decoding is idempotent once the mark is gone.
    if (text.substr(0, 3) != "\xEF\xBB\xBF") {
        Require(pw::Utf8Text::Decode(text) == text);
    }
    return 0;
}
