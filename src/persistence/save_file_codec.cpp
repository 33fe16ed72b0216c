/*
 * Turns a text into an encrypted save file and back. Encoding draws a salt and an IV, compresses
 * the text behind a length field, derives a key from the pass phrase and the salt, encrypts, and
 * puts salt and IV in front; decoding checks the outer shape first and then undoes those steps in
 * reverse. Failures travel as a status in the result, and running out of memory is turned into one
 * too. A wrong pass phrase is not recognised as such: it usually surfaces as bad padding, and
 * otherwise as a damaged length field or gzip stream.
 */
#include "persistence/save_file_codec.h"

#include "persistence/rijndael256.h"

#define ZLIB_CONST
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace pw {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // 15-bit window, gzip wrapper instead of zlib's
constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
// zlib's own default; it trades memory for speed and size while compressing, and any inflater can
// read the result whatever the value.
constexpr int kMemoryLevel = 8;
// Deflate cannot expand more than 1032:1 (a 258-byte match in two bits), so a length field
// beyond that of the bytes present is damage; refusing it early also bounds the allocation.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Salts that would make the file read as an old unencrypted gzip file are redrawn; a secure
// generator hits one once in 2^24 draws, so a few tries are plenty.
constexpr int kSaltDraws = 8;

// Wipes the derived key on every path out of a scope.
class KeyGuard {
  public:
    // Keeps a reference, so the key must be declared before its guard: locals are destroyed in
    // reverse order, and the wipe then still finds the key alive.
    explicit KeyGuard(SaveFileCodec::Key& key) : key_(key) {}
    // A plain memset on an object about to die may be optimised away; OPENSSL_cleanse is not.
    ~KeyGuard() { OPENSSL_cleanse(key_.data(), key_.size()); }
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;

  private:
    SaveFileCodec::Key& key_;
};

// Keeps the top two bits, which are 10 in a continuation byte: 0x80 to 0xBF pass.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// Returns string literals, so the pointer stays valid and must not be freed. Without a default
// label, compilers can warn when a new status has no case; "unknown" is left for values outside
// the enumeration.
const char* SaveFileStatusName(SaveFileStatus status) {
    switch (status) {
        case SaveFileStatus::Ok:
            return "ok";
        case SaveFileStatus::EmptyPassPhrase:
            return "empty pass phrase";
        case SaveFileStatus::TextTooLong:
            return "text too long";
        case SaveFileStatus::InvalidUtf8:
            return "invalid UTF-8";
        case SaveFileStatus::UnsafeSalt:
            return "salt begins with the gzip signature";
        case SaveFileStatus::RandomUnavailable:
            return "secure random generator failed";
        case SaveFileStatus::KeyDerivation:
            return "key derivation failed";
        case SaveFileStatus::Compression:
            return "compression failed";
        case SaveFileStatus::GzipSignature:
            return "unencrypted gzip file";
        case SaveFileStatus::Truncated:
            return "truncated";
        case SaveFileStatus::BadCipherLength:
            return "cipher text is not whole blocks";
        case SaveFileStatus::BadPadding:
            return "bad padding";
        case SaveFileStatus::BadLengthField:
            return "bad length field";
        case SaveFileStatus::BadGzip:
            return "damaged gzip stream";
        case SaveFileStatus::LengthMismatch:
            return "length does not match the content";
        case SaveFileStatus::OutOfMemory:
            return "out of memory";
    }
    return "unknown";
}

// The size test comes first, so shorter input is simply no match. Encoding uses this to refuse
// salts and decoding to spot old files, so both must keep sharing the same test.
bool SaveFileCodec::StartsWithGzipSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08;
}

// Walks the text one character at a time, choosing length and second-byte range from the lead
// byte. Empty text is valid.
bool SaveFileCodec::IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Save texts are mostly ASCII: skip eight such bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t chunk;
            // memcpy because s + i need not be aligned for a 64-bit read. The mask picks the top
            // bit of each byte, so byte order does not matter; one non-ASCII byte sends the loop
            // to the slower path for a single character.
            std::memcpy(&chunk, s + i, sizeof chunk);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;   // allowed range of the second byte: no overlongs, no
        unsigned char high = 0xBF;  // surrogates, nothing above U+10FFFF
        // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                // E0 80 to E0 9F would encode values below U+0800, which fit in two bytes; ED A0
                // and up would be the surrogates from U+D800.
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                // F0 90 begins at U+10000, the first value that needs four bytes, and F4 8F ends
                // at U+10FFFF.
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // The length test must stay first: it keeps s[i + 1] and the loop below inside the text
        // when a character is cut off at the end.
        if (n - i < length || s[i + 1] < low || s[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!IsContinuation(s[i + k])) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// OpenSSL takes the length as an int, so a longer pass phrase is refused rather than narrowed. On
// false, `key` must not be used.
bool SaveFileCodec::DeriveKey(std::string_view passPhrase, const Salt& salt, Key& key) {
    if (passPhrase.empty() || passPhrase.size() > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    return PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt.data(),
                             static_cast<int>(salt.size()), kKeyIterations, EVP_sha1(),
                             static_cast<int>(key.size()), key.data()) == 1;
}

SaveFileEncodeResult SaveFileCodec::BuildPlainBlock(std::string_view text) {
    SaveFileEncodeResult result;
    if (text.size() > kMaxTextBytes) {
        result.status = SaveFileStatus::TextTooLong;
        return result;
    }
    // The reader insists on UTF-8; writing anything else would produce a file that is later
    // thrown away.
    if (!IsValidUtf8(text)) {
        result.status = SaveFileStatus::InvalidUtf8;
        return result;
    }
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream zs{};
    if (deflateInit2(&zs, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        result.status = SaveFileStatus::Compression;
        return result;
    }
    // Caught here and not left to the caller, because the deflate state has to be released first.
    try {
        // The bound holds for these exact settings, so one deflate call with Z_FINISH has enough
        // room and needs no loop.
        const uLong bound = deflateBound(&zs, static_cast<uLong>(text.size()));
        result.bytes.resize(4 + bound);
    } catch (const std::bad_alloc&) {
        deflateEnd(&zs);
        result.status = SaveFileStatus::OutOfMemory;
        return result;
    }
    const auto count = static_cast<std::uint32_t>(text.size());
    // Lowest byte first on any machine: 300 is 0x12C and is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        result.bytes[i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    zs.next_in = reinterpret_cast<const Bytef*>(text.data());
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = result.bytes.data() + 4;
    zs.avail_out = static_cast<uInt>(result.bytes.size() - 4);
    const int ret = deflate(&zs, Z_FINISH);
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (ret != Z_STREAM_END) {
        result.bytes.clear();
        result.status = SaveFileStatus::Compression;
        return result;
    }
    // The bound is an upper estimate, so the unused tail is cut off before encryption.
    result.bytes.resize(4 + written);
    return result;
}

// The length field is untrusted input even after decryption, so it is checked before anything is
// allocated from it.
SaveFileDecodeResult SaveFileCodec::ReadPlainBlock(std::span<const std::uint8_t> plain) {
    SaveFileDecodeResult result;
    if (plain.size() < 4) {
        result.status = SaveFileStatus::Truncated;
        return result;
    }
    const std::uint32_t raw = std::uint32_t{plain[0]} | (std::uint32_t{plain[1]} << 8) |
                              (std::uint32_t{plain[2]} << 16) | (std::uint32_t{plain[3]} << 24);
    // Read as signed, as the format defines it: FF FF FF FF is -1 and is refused below instead of
    // passing for about 4 GB.
    const auto length = static_cast<std::int32_t>(raw);
    const std::span<const std::uint8_t> gzip = plain.subspan(4);
    // With 20 gzip bytes at most 20640 can be announced; with none, only 0 passes here, and
    // inflate then fails for lack of input.
    if (length < 0 || static_cast<std::size_t>(length) > kMaxTextBytes ||
        static_cast<std::uint64_t>(length) > kMaxInflateRatio * gzip.size()) {
        result.status = SaveFileStatus::BadLengthField;
        return result;
    }
    // avail_in is a uInt; a larger size would be narrowed and only part of the stream read.
    if (gzip.size() > std::numeric_limits<uInt>::max()) {
        result.status = SaveFileStatus::BadGzip;
        return result;
    }
    const auto expected = static_cast<std::size_t>(length);
    try {
        result.text.resize(expected);
    } catch (const std::bad_alloc&) {
        result.status = SaveFileStatus::OutOfMemory;
        return result;
    }
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) {
        result.text.clear();
        result.status = SaveFileStatus::OutOfMemory;
        return result;
    }
    // The output buffer holds exactly the announced count, so a stream that inflates to more
    // (a gzip bomb or a lying length) stops there instead of growing.
    Bytef spare = 0;
    zs.next_in = gzip.data();
    zs.avail_in = static_cast<uInt>(gzip.size());
    // For an announced length of 0, `spare` gives inflate a valid address; avail_out is 0, so
    // nothing is written to it.
    zs.next_out = expected > 0 ? reinterpret_cast<Bytef*>(result.text.data()) : &spare;
    zs.avail_out = static_cast<uInt>(expected);
    // All input and all output space are handed over at once, so one call settles it. Z_STREAM_END
    // also means that the gzip trailer's checksum and size matched.
    const int ret = inflate(&zs, Z_FINISH);
    const bool outputFull = zs.avail_out == 0;
    const bool inputLeft = zs.avail_in != 0;
    const uLong produced = zs.total_out;
    inflateEnd(&zs);

    // Say 10 bytes are announced. A stream of 4 ends normally with produced at 4, a mismatch; one
    // of 12 stops with the output full and input left, also a mismatch; one cut off runs out of
    // input and counts as damaged.
    SaveFileStatus status = SaveFileStatus::Ok;
    if (ret == Z_STREAM_END) {
        if (produced != expected) {
            status = SaveFileStatus::LengthMismatch;
        } else if (inputLeft) {
            status = SaveFileStatus::BadGzip;  // bytes after the stream
        }
    } else if ((ret == Z_BUF_ERROR || ret == Z_OK) && outputFull && inputLeft) {
        status = SaveFileStatus::LengthMismatch;  // more content than announced
    } else if (ret == Z_MEM_ERROR) {
        status = SaveFileStatus::OutOfMemory;
    } else {
        status = SaveFileStatus::BadGzip;  // damaged, or ends early
    }
    if (status == SaveFileStatus::Ok && !IsValidUtf8(result.text)) {
        status = SaveFileStatus::InvalidUtf8;
    }
    if (status != SaveFileStatus::Ok) {
        std::string().swap(result.text);  // give back the buffer, not just the contents
    }
    result.status = status;
    return result;
}

SaveFileEncodeResult SaveFileCodec::Encode(std::string_view text, std::string_view passPhrase) {
    if (passPhrase.empty()) {
        return {SaveFileStatus::EmptyPassPhrase, {}};
    }
    Salt salt;
    Iv iv;
    bool drawn = false;
    // Stops at the first usable salt. If all draws collide, `drawn` stays false and the failure is
    // reported as the generator's, since chance alone practically rules that out.
    for (int attempt = 0; attempt < kSaltDraws && !drawn; ++attempt) {
        if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
            return {SaveFileStatus::RandomUnavailable, {}};
        }
        drawn = !StartsWithGzipSignature(salt);
    }
    if (!drawn || RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
        return {SaveFileStatus::RandomUnavailable, {}};
    }
    return EncodeWith(text, passPhrase, salt, iv);
}

SaveFileEncodeResult SaveFileCodec::EncodeWith(std::string_view text, std::string_view passPhrase,
                                               const Salt& salt, const Iv& iv) {
    if (passPhrase.empty()) {
        return {SaveFileStatus::EmptyPassPhrase, {}};
    }
    if (StartsWithGzipSignature(salt)) {
        return {SaveFileStatus::UnsafeSalt, {}};
    }
    try {
        // Built before the key is derived, so text that is too long or not UTF-8 fails without the
        // cost of the iterations.
        SaveFileEncodeResult plain = BuildPlainBlock(text);
        if (!plain.ok()) {
            return plain;
        }
        Key key;
        KeyGuard wipe(key);
        if (!DeriveKey(passPhrase, salt, key)) {
            return {SaveFileStatus::KeyDerivation, {}};
        }
        const Rijndael256 cipher(key);
        const std::vector<std::uint8_t> sealed = cipher.EncryptCbc(plain.bytes, iv);
        SaveFileEncodeResult result;
        // Sized once for the whole file: 64 header bytes plus the cipher text, so at least 96. The
        // order salt, IV, cipher text is what Decode relies on.
        result.bytes.reserve(kHeaderSize + sealed.size());
        result.bytes.insert(result.bytes.end(), salt.begin(), salt.end());
        result.bytes.insert(result.bytes.end(), iv.begin(), iv.end());
        result.bytes.insert(result.bytes.end(), sealed.begin(), sealed.end());
        return result;
    } catch (const std::bad_alloc&) {
        return {SaveFileStatus::OutOfMemory, {}};
    }
}

SaveFileDecodeResult SaveFileCodec::Decode(std::span<const std::uint8_t> file,
                                           std::string_view passPhrase) {
    // Comes before the pass phrase test, so an old gzip file is recognised even when no pass
    // phrase is given.
    if (StartsWithGzipSignature(file)) {
        return {SaveFileStatus::GzipSignature, {}};
    }
    if (passPhrase.empty()) {
        return {SaveFileStatus::EmptyPassPhrase, {}};
    }
    if (file.size() < kHeaderSize + Rijndael256::kBlockSize) {
        return {SaveFileStatus::Truncated, {}};
    }
    // A 100-byte file leaves 36 after the header, 4 more than one block, and is refused here.
    // Testing it early keeps it apart from the padding failure below.
    if ((file.size() - kHeaderSize) % Rijndael256::kBlockSize != 0) {
        return {SaveFileStatus::BadCipherLength, {}};
    }
    try {
        Salt salt;
        std::memcpy(salt.data(), file.data(), kSaltSize);
        // A view into `file`, not a copy; `file` must stay alive until decryption is done.
        const std::span<const std::uint8_t, kIvSize> iv(file.data() + kSaltSize, kIvSize);
        Key key;
        KeyGuard wipe(key);
        if (!DeriveKey(passPhrase, salt, key)) {
            return {SaveFileStatus::KeyDerivation, {}};
        }
        const Rijndael256 cipher(key);
        const std::optional<std::vector<std::uint8_t>> plain =
            cipher.DecryptCbc(file.subspan(kHeaderSize), iv);
        // DecryptCbc also returns nothing when memory runs out, so this status covers that case
        // too; a bad length is already excluded above.
        if (!plain) {
            return {SaveFileStatus::BadPadding, {}};
        }
        return ReadPlainBlock(*plain);
    } catch (const std::bad_alloc&) {
        return {SaveFileStatus::OutOfMemory, {}};
    }
}

}  // namespace pw
