/*
 * Writes and reads save files step by step, with each layer open to the tests. Writing goes from
 * text through PlainBlock (length plus gzip) to SealPlainBlock, which derives the key, pads,
 * encrypts and puts the salt and IV in front; reading undoes this through OpenPlainBlock and
 * Gunzip. SealPlainBlock takes any bytes as the plain block, which lets tests encrypt damaged
 * content correctly. Malformed file data comes back as nullopt, while failures of the cipher, key
 * derivation or compression throw.
 */
#pragma once

// Test-only: an independent save-file writer and reader assembled from libmcrypt's
// "rijndael-256", OpenSSL's PBKDF2 and zlib, sharing no code with the game's codec. Header
// only, so it stays out of the library; libmcrypt is linked into the test program alone.

#include <mcrypt.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pw::reference {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Takes the low byte of one draw per output byte and advances the caller's generator, so a fixed
// seed and the same order of calls repeat the same bytes.
inline Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

// libmcrypt's Rijndael with 32-byte blocks; no padding of its own.
class Mcrypt {
  public:
    // libmcrypt takes its names as non-const char pointers, hence the writable copies. If opening
    // fails, the exception leaves the constructor and the destructor doesn't run, so no invalid
    // handle is closed.
    explicit Mcrypt(const char* mode) {
        char algorithm[] = "rijndael-256";
        std::string modeName(mode);
        td_ = mcrypt_module_open(algorithm, nullptr, modeName.data(), nullptr);
        if (td_ == MCRYPT_FAILED) {
            throw std::runtime_error("libmcrypt has no rijndael-256");
        }
    }
    ~Mcrypt() { mcrypt_module_close(td_); }
    // The object owns the handle, and a copy would close it a second time.
    Mcrypt(const Mcrypt&) = delete;
    Mcrypt& operator=(const Mcrypt&) = delete;

    // `data` must be whole blocks; an empty `iv` is for ECB.
    Bytes Encrypt(const Bytes& key, const Bytes& iv, Bytes data) {
        return Run(key, iv, data, true);
    }
    Bytes Decrypt(const Bytes& key, const Bytes& iv, Bytes data) {
        return Run(key, iv, data, false);
    }

  private:
    // The key and IV are taken by value because libmcrypt wants mutable pointers. The data is
    // changed in place, which touches only the copy that Encrypt or Decrypt received.
    Bytes Run(Bytes key, Bytes iv, Bytes& data, bool encrypt) {
        if (data.size() % 32 != 0 || key.size() != 32) {
            throw std::invalid_argument("rijndael-256 needs whole blocks and a 32-byte key");
        }
        // Each run initialises the cipher again, so CBC chaining starts from the given IV and
        // nothing carries over from an earlier call on the same object.
        if (mcrypt_generic_init(td_, key.data(), static_cast<int>(key.size()),
                                iv.empty() ? nullptr : iv.data()) < 0) {
            throw std::runtime_error("mcrypt_generic_init failed");
        }
        if (!data.empty()) {
            const int ret = encrypt
                                ? mcrypt_generic(td_, data.data(), static_cast<int>(data.size()))
                                : mdecrypt_generic(td_, data.data(), static_cast<int>(data.size()));
            if (ret != 0) {
                throw std::runtime_error("mcrypt failed");
            }
        }
        mcrypt_generic_deinit(td_);
        return data;
    }
    MCRYPT td_;
};

inline Bytes Pkcs7Pad(Bytes data) {
    // The result is 1 to 32 and never 0. 46 bytes get 18 bytes of value 18 and become 64, while 64
    // bytes get a full block of 32s. That extra block lets the reader always take the last byte as
    // the pad length.
    const std::size_t pad = 32 - data.size() % 32;
    data.insert(data.end(), pad, static_cast<std::uint8_t>(pad));
    return data;
}

inline std::optional<Bytes> Pkcs7Unpad(Bytes data) {
    if (data.empty() || data.size() % 32 != 0) {
        return std::nullopt;
    }
    const std::size_t pad = data.back();
    // Together with the size check above, which guarantees at least 32 bytes, this keeps
    // data.size() - pad from going below zero.
    if (pad == 0 || pad > 32) {
        return std::nullopt;
    }
    for (std::size_t i = data.size() - pad; i < data.size(); ++i) {
        if (data[i] != pad) {
            return std::nullopt;
        }
    }
    data.resize(data.size() - pad);
    return data;
}

// PBKDF2 with HMAC-SHA1, 1000 rounds and 32 bytes of output. Writer and reader both come through
// here, and the values must equal the codec's, or neither side could open the other's files.
inline Bytes DeriveKey(std::string_view passPhrase, const Bytes& salt) {
    Bytes key(32);
    if (PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt.data(),
                          static_cast<int>(salt.size()), 1000, EVP_sha1(), 32, key.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return key;
}

// The defaults ask for no optional header field, which is what makes the output comparable byte
// for byte with the codec's.
struct GzipOptions {
    int level = Z_DEFAULT_COMPRESSION;
    std::string fileName;  // written in the header when not empty
    std::string comment;
    std::string extra;
    uLong mtime = 0;
    bool headerCrc = false;
};

inline GzipOptions GzipLevel(int level) {
    GzipOptions options;
    options.level = level;
    return options;
}

inline Bytes Gzip(std::string_view text, const GzipOptions& options = {}) {
    z_stream zs{};
    // 31 is 15 + 16: a 32 KiB window, with 16 added to ask zlib for a gzip wrapper instead of its
    // own.
    if (deflateInit2(&zs, options.level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string name = options.fileName;
    std::string comment = options.comment;
    std::string extra = options.extra;
    gz_header header{};
    // Without any option zlib writes its standard gzip header. Always installing one would change
    // header bytes such as the OS field and break the whole-file comparison.
    const bool customHeader = !name.empty() || !comment.empty() || !extra.empty() ||
                              options.mtime != 0 || options.headerCrc;
    if (customHeader) {
        header.time = options.mtime;
        header.os = 11;
        header.name = name.empty() ? Z_NULL : reinterpret_cast<Bytef*>(name.data());
        header.comment = comment.empty() ? Z_NULL : reinterpret_cast<Bytef*>(comment.data());
        header.extra = extra.empty() ? Z_NULL : reinterpret_cast<Bytef*>(extra.data());
        header.extra_len = static_cast<uInt>(extra.size());
        header.hcrc = options.headerCrc ? 1 : 0;
        // zlib keeps the pointer and reads the header during deflate, so the header and the three
        // local strings must stay alive until then.
        deflateSetHeader(&zs, &header);
    }
    // Computed after the header is set, so that its fields are included in the bound. The buffer
    // has to hold everything, because deflate is called once with Z_FINISH and anything but
    // Z_STREAM_END is treated as an error.
    Bytes out(deflateBound(&zs, text.size()) + 64);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int ret = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (ret != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// Strict: exactly one gzip member filling `data`.
inline std::optional<std::string> Gunzip(const Bytes& data) {
    z_stream zs{};
    // 31 accepts the gzip wrapper only, so a zlib stream fails here as it must in the codec.
    if (inflateInit2(&zs, 31) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 16384> chunk{};
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int ret = Z_OK;
    // Continues while inflate makes progress. Input that stops early ends in Z_BUF_ERROR and
    // damaged input in a data error, so the loop can't spin on a truncated stream.
    while (ret == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = static_cast<uInt>(chunk.size());
        ret = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - zs.avail_out);
    }
    // Reaching the end of the stream isn't enough: unread input means a second member or stray
    // bytes.
    const bool whole = ret == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!whole) {
        return std::nullopt;
    }
    return out;
}

// The low byte comes first: 300 is 0x12C and becomes 2C 01 00 00.
inline Bytes LittleEndian32(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

// Plain block as the game lays it out: byte count, then the gzip stream.
inline Bytes PlainBlock(std::string_view text, const GzipOptions& options = {}) {
    // The length is that of the uncompressed text in bytes, not of the gzip stream that follows
    // it.
    Bytes plain = LittleEndian32(static_cast<std::uint32_t>(text.size()));
    const Bytes gz = Gzip(text, options);
    plain.insert(plain.end(), gz.begin(), gz.end());
    return plain;
}

// salt | IV | rijndael-256-CBC(PKCS#7(plain)) with the derived key.
inline Bytes SealPlainBlock(const Bytes& plain, std::string_view passPhrase, const Bytes& salt,
                            const Bytes& iv) {
    Mcrypt cbc("cbc");
    const Bytes cipher = cbc.Encrypt(DeriveKey(passPhrase, salt), iv, Pkcs7Pad(plain));
    Bytes file = salt;
    file.insert(file.end(), iv.begin(), iv.end());
    file.insert(file.end(), cipher.begin(), cipher.end());
    return file;
}

inline Bytes Encode(std::string_view text, std::string_view passPhrase, const Bytes& salt,
                    const Bytes& iv, const GzipOptions& options = {}) {
    return SealPlainBlock(PlainBlock(text, options), passPhrase, salt, iv);
}

// The plain block of a file, or nothing when it does not decrypt with a valid padding.
inline std::optional<Bytes> OpenPlainBlock(const Bytes& file, std::string_view passPhrase) {
    // 64 bytes of salt and IV plus at least one block, since padding makes even an empty plain
    // block 32 bytes long.
    if (file.size() < 96 || (file.size() - 64) % 32 != 0) {
        return std::nullopt;
    }
    const Bytes salt(file.begin(), file.begin() + 32);
    const Bytes iv(file.begin() + 32, file.begin() + 64);
    Mcrypt cbc("cbc");
    // A wrong phrase isn't detected as such. It yields noise that usually fails the padding check
    // but passes it about once in 256 times, so a result here doesn't yet prove the phrase right.
    return Pkcs7Unpad(
        cbc.Decrypt(DeriveKey(passPhrase, salt), iv, Bytes(file.begin() + 64, file.end())));
}

// The length is handed back as read and isn't compared with the text, so a test can check it
// separately.
struct Decoded {
    std::uint32_t lengthField = 0;
    std::string text;
};

inline std::optional<Decoded> Decode(const Bytes& file, std::string_view passPhrase) {
    const std::optional<Bytes> plain = OpenPlainBlock(file, passPhrase);
    if (!plain || plain->size() < 4) {
        return std::nullopt;
    }
    Decoded decoded;
    for (int i = 0; i < 4; ++i) {
        // Each byte is widened to unsigned 32 bits before the shift; as a plain int, a top byte of
        // 0x80 or more shifted by 24 would reach the sign bit.
        decoded.lengthField |= std::uint32_t{(*plain)[i]} << (8 * i);
    }
    const std::optional<std::string> text = Gunzip(Bytes(plain->begin() + 4, plain->end()));
    if (!text) {
        return std::nullopt;
    }
    decoded.text = *text;
    return decoded;
}

}  // namespace pw::reference
