/*
 * Implements the Rijndael cipher on 32-byte blocks, with CBC chaining and PKCS#7 padding on top.
 * Lookup tables are computed at compile time from arithmetic in GF(2^8); the constructor uses them
 * to expand the key into one schedule per direction. The block functions only read those
 * schedules, and the CBC functions call them block by block. The state is eight 32-bit columns
 * with row 0 in the top byte, and every table and shift depends on that layout.
 */
#include "persistence/rijndael256.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>

namespace pw {

namespace {

// Multiplies by 2 in GF(2^8). The cast drops the bit shifted out at the top, and 0x1b makes up for
// it: 0x80 becomes 0x1b.
constexpr std::uint8_t XTime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0x00));
}

// Shift-and-add multiplication where adding is XOR. Multiply(3, 3) takes 3, doubles it to 6, and
// returns 3 ^ 6 = 5, without a carry.
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0) {
            product ^= a;
        }
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t RotateByte(std::uint8_t x, int n) {
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

// n must be 1 to 31, since n = 0 would shift by 32, which is undefined. That is why MakeTables
// handles r == 0 separately.
constexpr std::uint32_t RotateRight(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) |
           std::uint32_t{b3};
}

// The S-boxes and the four rotations of the combined SubBytes+MixColumns tables, built at
// compile time from the field arithmetic so there are no hand-copied constants to get wrong.
struct Tables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
    // Table r serves row r of the state. It holds table 0 rotated right by r bytes, so XORing one
    // entry from each table yields a complete mixed column.
    std::array<std::array<std::uint32_t, 256>, 4> encrypt{};
    std::array<std::array<std::uint32_t, 256>, 4> decrypt{};
};

// Builds power and logarithm tables first, derives the S-boxes from them, and then the combined
// round tables.
constexpr Tables MakeTables() {
    Tables t;
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> logarithm{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = static_cast<std::uint8_t>(i);
        x ^= XTime(x);  // times 3, a generator of the multiplicative group
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of 3^k is 3^(255 - k). The modulo covers i = 1, where k = 0 would otherwise
        // index 255, and zero, which has no inverse, maps to itself.
        const std::uint8_t inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
        // For i = 1 the inverse is 1, the rotations XOR to 0x1f, and 0x1f ^ 0x63 gives 0x7c.
        const auto s =
            static_cast<std::uint8_t>(inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2) ^
                                      RotateByte(inverse, 3) ^ RotateByte(inverse, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inverseSbox[s] = static_cast<std::uint8_t>(i);
    }
    // Needs its own loop: inverseSbox is filled in the order of the S-box outputs, so it is
    // complete only once the loop above has ended.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = t.sbox[i];
        const std::uint8_t v = t.inverseSbox[i];
        const std::uint32_t e = Word(Multiply(s, 2), s, s, Multiply(s, 3));
        const std::uint32_t d =
            Word(Multiply(v, 0x0e), Multiply(v, 0x09), Multiply(v, 0x0d), Multiply(v, 0x0b));
        for (int r = 0; r < 4; ++r) {
            t.encrypt[r][i] = r == 0 ? e : RotateRight(e, 8 * r);
            t.decrypt[r][i] = r == 0 ? d : RotateRight(d, 8 * r);
        }
    }
    return t;
}

alignas(64) constexpr Tables kTables = MakeTables();

constexpr auto& Sbox = kTables.sbox;
constexpr auto& InverseSbox = kTables.inverseSbox;
constexpr auto& Te0 = kTables.encrypt[0];
constexpr auto& Te1 = kTables.encrypt[1];
constexpr auto& Te2 = kTables.encrypt[2];
constexpr auto& Te3 = kTables.encrypt[3];
constexpr auto& Td0 = kTables.decrypt[0];
constexpr auto& Td1 = kTables.decrypt[1];
constexpr auto& Td2 = kTables.decrypt[2];
constexpr auto& Td3 = kTables.decrypt[3];

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return Word(p[0], p[1], p[2], p[3]);
}

inline void StoreBigEndian(std::uint32_t w, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

// Index 0 is the top byte: Byte(0x11223344, 1) is 0x22.
inline std::uint32_t Byte(std::uint32_t w, int index) {
    return (w >> (24 - 8 * index)) & 0xff;
}

std::uint32_t SubWord(std::uint32_t w) {
    return Word(Sbox[Byte(w, 0)], Sbox[Byte(w, 1)], Sbox[Byte(w, 2)], Sbox[Byte(w, 3)]);
}

std::uint32_t InverseMixColumn(std::uint32_t w) {
    // The decryption tables apply InvSubBytes first; cancel it with SubBytes.
    return Td0[Sbox[Byte(w, 0)]] ^ Td1[Sbox[Byte(w, 1)]] ^ Td2[Sbox[Byte(w, 2)]] ^
           Td3[Sbox[Byte(w, 3)]];
}

// With 8 columns, ShiftRows moves rows 1, 2 and 3 by 1, 3 and 4 columns (not 1, 2, 3 as in AES).
constexpr int kShift1 = 1;
constexpr int kShift2 = 3;
constexpr int kShift3 = 4;

}  // namespace

// Copies the key into the first words of the schedule. Each later word is the one kKeyWords
// earlier XORed with its predecessor, which is transformed first at certain positions.
Rijndael256::Rijndael256(std::span<const std::uint8_t, kKeySize> key) {
    constexpr int kKeyWords = static_cast<int>(kKeySize / 4);
    auto& w = encryptKeys_;
    for (int i = 0; i < kKeyWords; ++i) {
        w[i] = LoadBigEndian(key.data() + 4 * i);
    }
    std::uint8_t roundConstant = 1;
    for (int i = kKeyWords; i < static_cast<int>(kScheduleWords); ++i) {
        std::uint32_t t = w[i - 1];
        if (i % kKeyWords == 0) {
            // At the start of each key-length group the previous word is rotated left by one byte,
            // substituted, and given a round constant in its top byte; the constant doubles each
            // time.
            t = SubWord((t << 8) | (t >> 24)) ^ (std::uint32_t{roundConstant} << 24);
            roundConstant = XTime(roundConstant);
        } else if (i % kKeyWords == 4) {
            t = SubWord(t);
        }
        w[i] = w[i - kKeyWords] ^ t;
    }
    // Decryption walks the rounds backwards, so its keys are stored in reverse order. The inner
    // keys also pass through InverseMixColumn, because the decryption rounds add the key after the
    // column step; the first and last keys meet no column step and stay as they are.
    for (int round = 0; round <= kRounds; ++round) {
        for (int column = 0; column < 8; ++column) {
            const std::uint32_t k = encryptKeys_[8 * (kRounds - round) + column];
            decryptKeys_[8 * round + column] =
                round == 0 || round == kRounds ? k : InverseMixColumn(k);
        }
    }
}

// A plain memset on an object about to die may be optimised away; OPENSSL_cleanse is not.
Rijndael256::~Rijndael256() {
    OPENSSL_cleanse(encryptKeys_.data(), sizeof(encryptKeys_));
    OPENSSL_cleanse(decryptKeys_.data(), sizeof(decryptKeys_));
}

// The whole input is loaded into s before anything is stored, so in and out may be the same block.
void Rijndael256::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const std::uint32_t* rk = encryptKeys_.data();
    std::uint32_t s[8];
    std::uint32_t t[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        s[j] = LoadBigEndian(in + 4 * j) ^ rk[j];
    }
    for (int round = 1; round < kRounds; ++round) {
        rk += 8;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            // One lookup per row performs substitution, row shift and column mix together. For j =
            // 7 the rows come from columns 7, 0, 2 and 3.
            t[j] = Te0[s[j] >> 24] ^ Te1[(s[(j + kShift1) & 7] >> 16) & 0xff] ^
                   Te2[(s[(j + kShift2) & 7] >> 8) & 0xff] ^ Te3[s[(j + kShift3) & 7] & 0xff] ^
                   rk[j];
        }
#pragma GCC unroll 8
        // Copied only after all of t is ready, because each new column reads four old ones.
        for (int j = 0; j < 8; ++j) {
            s[j] = t[j];
        }
    }
    rk += 8;
#pragma GCC unroll 8
    // The last round has no column mix, so it uses the plain S-box instead of the combined tables.
    for (int j = 0; j < 8; ++j) {
        const std::uint32_t w =
            Word(Sbox[s[j] >> 24], Sbox[(s[(j + kShift1) & 7] >> 16) & 0xff],
                 Sbox[(s[(j + kShift2) & 7] >> 8) & 0xff], Sbox[s[(j + kShift3) & 7] & 0xff]);
        StoreBigEndian(w ^ rk[j], out + 4 * j);
    }
}

// Mirrors EncryptBlock with the reversed key schedule and opposite row shifts.
void Rijndael256::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const std::uint32_t* rk = decryptKeys_.data();
    std::uint32_t s[8];
    std::uint32_t t[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        s[j] = LoadBigEndian(in + 4 * j) ^ rk[j];
    }
    for (int round = 1; round < kRounds; ++round) {
        rk += 8;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            // Adding 8 before subtracting keeps the index non-negative: for j = 0 the rows come
            // from columns 0, 7, 5 and 4.
            t[j] = Td0[s[j] >> 24] ^ Td1[(s[(j + 8 - kShift1) & 7] >> 16) & 0xff] ^
                   Td2[(s[(j + 8 - kShift2) & 7] >> 8) & 0xff] ^
                   Td3[s[(j + 8 - kShift3) & 7] & 0xff] ^ rk[j];
        }
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            s[j] = t[j];
        }
    }
    rk += 8;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        const std::uint32_t w =
            Word(InverseSbox[s[j] >> 24], InverseSbox[(s[(j + 8 - kShift1) & 7] >> 16) & 0xff],
                 InverseSbox[(s[(j + 8 - kShift2) & 7] >> 8) & 0xff],
                 InverseSbox[s[(j + 8 - kShift3) & 7] & 0xff]);
        StoreBigEndian(w ^ rk[j], out + 4 * j);
    }
}

std::vector<std::uint8_t> Rijndael256::EncryptCbc(
    std::span<const std::uint8_t> plain, std::span<const std::uint8_t, kBlockSize> iv) const {
    const std::size_t fullBlocks = plain.size() / kBlockSize;
    // One block more than the full ones, to hold the padding: 0 bytes give 32, 32 give 64 and 40
    // give 64. The IV is not part of the result.
    std::vector<std::uint8_t> cipher((fullBlocks + 1) * kBlockSize);
    const std::uint8_t* previous = iv.data();
    std::uint8_t block[kBlockSize];
    for (std::size_t b = 0; b <= fullBlocks; ++b) {
        const std::size_t offset = b * kBlockSize;
        if (b < fullBlocks) {
            std::memcpy(block, plain.data() + offset, kBlockSize);
        } else {
            // PKCS#7: always at least one byte, a whole block when the text fills its last one.
            const std::size_t rest = plain.size() - offset;
            // For 40 bytes the last block holds rest = 8 bytes of text, followed by 24 bytes of
            // value 24.
            const auto pad = static_cast<std::uint8_t>(kBlockSize - rest);
            // An empty input may have a null data pointer, which memcpy must not receive even for
            // zero bytes.
            if (rest > 0) {
                std::memcpy(block, plain.data() + offset, rest);
            }
            std::memset(block + rest, pad, kBlockSize - rest);
        }
        for (std::size_t i = 0; i < kBlockSize; ++i) {
            block[i] ^= previous[i];
        }
        EncryptBlock(block, cipher.data() + offset);
        // Stays valid because the vector has its final size from the start and never reallocates.
        previous = cipher.data() + offset;
    }
    return cipher;
}

// Returns nullopt for an empty or partial-block input, a failed allocation or bad padding, without
// saying which. An empty plaintext is a success and comes back as an empty vector.
std::optional<std::vector<std::uint8_t>> Rijndael256::DecryptCbc(
    std::span<const std::uint8_t> cipher, std::span<const std::uint8_t, kBlockSize> iv) const {
    if (cipher.empty() || cipher.size() % kBlockSize != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain;
    try {
        plain.resize(cipher.size());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const std::uint8_t* previous = iv.data();
    for (std::size_t offset = 0; offset < cipher.size(); offset += kBlockSize) {
        std::uint8_t* out = plain.data() + offset;
        DecryptBlock(cipher.data() + offset, out);
        for (std::size_t i = 0; i < kBlockSize; ++i) {
            out[i] ^= previous[i];
        }
        // Chaining needs the ciphertext block, not the decrypted one. It is still intact because
        // the output goes to a separate buffer.
        previous = cipher.data() + offset;
    }
    // Check the whole last block the same way whatever the pad value, so the time taken does
    // not tell which byte was wrong.
    const std::uint8_t* last = plain.data() + plain.size() - kBlockSize;
    const unsigned pad = last[kBlockSize - 1];
    // A pad of 0 or above 32 is rejected here, because the loop cannot catch it: for 0 no byte
    // counts as inside, and above 32 the unsigned subtraction wraps to a huge bound.
    unsigned bad = static_cast<unsigned>(pad == 0) | static_cast<unsigned>(pad > kBlockSize);
    for (unsigned i = 0; i < kBlockSize; ++i) {
        // All ones when byte i lies inside the claimed padding.
        const unsigned inside = 0u - static_cast<unsigned>(i >= kBlockSize - pad);
        bad |= inside & (last[i] ^ pad);
    }
    if (bad != 0) {
        return std::nullopt;
    }
    plain.resize(plain.size() - pad);
    return plain;
}

}  // namespace pw
