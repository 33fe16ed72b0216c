#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// Why a save file could not be written or read. The names are safe to log: none carries the
// pass phrase, the key or any of the content.
enum class SaveFileStatus {
    Ok,
    EmptyPassPhrase,
    TextTooLong,        // the text would exceed kMaxTextBytes
    InvalidUtf8,        // text to write, or the decompressed bytes read, are not UTF-8
    UnsafeSalt,         // a salt beginning with the gzip signature (see EncodeWith)
    RandomUnavailable,  // the secure random generator failed
    KeyDerivation,      // PBKDF2 failed
    Compression,        // zlib failed while compressing
    GzipSignature,      // an unencrypted gzip file from an older version
    Truncated,          // too short to hold salt, IV and one cipher block
    BadCipherLength,    // the cipher text is not a whole number of blocks
    BadPadding,         // wrong pass phrase or damaged data, usually
    BadLengthField,     // negative, beyond kMaxTextBytes, or more than the gzip data can hold
    BadGzip,            // malformed or damaged gzip stream, or data after it
    LengthMismatch,     // the stream does not hold exactly the announced number of bytes
    OutOfMemory,
};

const char* SaveFileStatusName(SaveFileStatus status);

struct SaveFileEncodeResult {
    SaveFileStatus status = SaveFileStatus::Ok;
    std::vector<std::uint8_t> bytes;
    bool ok() const { return status == SaveFileStatus::Ok; }
};

struct SaveFileDecodeResult {
    SaveFileStatus status = SaveFileStatus::Ok;
    std::string text;  // the JSON text; empty unless ok()
    bool ok() const { return status == SaveFileStatus::Ok; }
};

// The encrypted save file: salt (32) | IV (32) | Rijndael-256-CBC-PKCS#7 cipher text of
// [little-endian int32 UTF-8 byte count of the text][gzip stream of the text], keyed with the
// first 32 bytes of PBKDF2-HMAC-SHA1(pass phrase, salt, 1000 iterations).
// Pure functions of their arguments (and the secure random generator): safe on any thread.
class SaveFileCodec {
  public:
    static constexpr std::size_t kSaltSize = 32;
    static constexpr std::size_t kIvSize = 32;
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kHeaderSize = kSaltSize + kIvSize;
    static constexpr int kKeyIterations = 1000;
    // A save text is a few kilobytes; anything claiming more than this is damage, not data.
    static constexpr std::size_t kMaxTextBytes = 16u << 20;

    using Salt = std::array<std::uint8_t, kSaltSize>;
    using Iv = std::array<std::uint8_t, kIvSize>;
    using Key = std::array<std::uint8_t, kKeySize>;

    // Fresh salt and IV from the secure generator on every call.
    static SaveFileEncodeResult Encode(std::string_view text, std::string_view passPhrase);

    // With a given salt and IV, for reproducible files in tests. A salt starting with the gzip
    // signature 1F 8B 08 is refused: the reader would take such a file for an old gzip file.
    static SaveFileEncodeResult EncodeWith(std::string_view text, std::string_view passPhrase,
                                           const Salt& salt, const Iv& iv);

    // Never throws; any failure comes back as a status with an empty text.
    static SaveFileDecodeResult Decode(std::span<const std::uint8_t> file,
                                       std::string_view passPhrase);

    // The steps on their own, for measurements and for fuzzing past the cipher.
    static bool DeriveKey(std::string_view passPhrase, const Salt& salt, Key& key);
    static SaveFileEncodeResult BuildPlainBlock(std::string_view text);
    static SaveFileDecodeResult ReadPlainBlock(std::span<const std::uint8_t> plain);

    static bool StartsWithGzipSignature(std::span<const std::uint8_t> bytes);
    static bool IsValidUtf8(std::string_view text);
};

}  // namespace pw
