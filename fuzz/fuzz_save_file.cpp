// The save file sits in storage the player controls: any bytes must fail cleanly or decode to
// valid text, never crash, hang or grow without bound.
#include "persistence/save_file_codec.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

// A test pass phrase; the corpus seed valid_save.bin is written with it.
constexpr std::string_view kPassPhrase = "fuzz-pass-phrase/30-chars-long";

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pw::SaveFileCodec;
    const std::span<const std::uint8_t> bytes(data, size);

    // As a whole file: signature rule, lengths, key derivation, cipher and padding.
    const pw::SaveFileDecodeResult file = SaveFileCodec::Decode(bytes, kPassPhrase);
    Require(file.ok() ? SaveFileCodec::IsValidUtf8(file.text) : file.text.empty());

    // As the block behind the cipher: a random change to a file almost never survives the
    // padding check, so the length field and the gzip reader also get the input directly.
    const pw::SaveFileDecodeResult plain = SaveFileCodec::ReadPlainBlock(bytes);
    if (plain.ok()) {
        Require(size >= 4 && SaveFileCodec::IsValidUtf8(plain.text));
        const std::uint32_t length = std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) |
                                     (std::uint32_t{data[2]} << 16) |
                                     (std::uint32_t{data[3]} << 24);
        Require(plain.text.size() == length);
        // Whatever was read must survive a write and a read.
        const pw::SaveFileEncodeResult again = SaveFileCodec::Encode(plain.text, kPassPhrase);
        Require(again.ok());
        Require(SaveFileCodec::Decode(again.bytes, kPassPhrase).text == plain.text);
    } else {
        Require(plain.text.empty());
    }

    SaveFileCodec::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
