/*
 * Puts each new line in front of the kept text, cuts the oldest characters off the end and copies
 * the result to the label if there is one.
 */
#include "core/game_debug_console.h"

namespace pw {
namespace {
// Byte length of the first `limit` characters of UTF-8 text.
std::size_t PrefixBytes(const std::string& s, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Continuation bytes (10xxxxxx) are not counted, so a cut never splits a character: "éa"
        // with limit 1 gives 2 bytes.
        if ((c & 0xC0) != 0x80) {
            if (chars == limit) {
                return i;
            }
            ++chars;
        }
    }
    return s.size();
}
}  // namespace

void GameDebugConsole::WriteLine(const std::string& text) {
    std::string next = text + "\n" + text_;
    next.resize(PrefixBytes(next, kMaxCharacters));
    text_ = std::move(next);
    if (auto* label = console.get()) {
        label->text = text_;
    }
}

}  // namespace pw
