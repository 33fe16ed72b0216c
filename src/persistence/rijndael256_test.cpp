/*
 * Tests the 256-bit-block cipher against three yardsticks: recorded answers, libmcrypt driven
 * through the reference helper, and plain blocks whose padding is laid out by hand. Small helpers
 * build and view byte strings, and two wrappers run a single block under a freshly expanded key.
 * The CBC tests compare our output with the reference and decrypt what the reference encrypted, so
 * agreement means more than that our two directions undo each other. Random inputs come from
 * generators with fixed seeds, so a failing case starts from the same generator state on the next
 * run.
 */
#include "persistence/rijndael256.h"

#include "persistence/save_file_reference_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pw {
namespace {

using reference::Bytes;
using reference::Mcrypt;
using reference::RandomBytes;

// Takes two digits per byte, so "010202" becomes 01 02 02; a lone last digit is dropped.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// Counts upward from `first`, wrapping at 256: 0x20 gives 20, 21 and so on up to 3F.
Bytes Sequence(std::uint8_t first) {
    Bytes out(32);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(first + i);
    }
    return out;
}

// Only a view: `b` must outlive the span and hold at least 32 bytes, which is not checked here.
std::span<const std::uint8_t, 32> Fixed(const Bytes& b) {
    return std::span<const std::uint8_t, 32>(b.data(), 32);
}

Bytes EncryptBlock(const Bytes& key, const Bytes& block) {
    Bytes out(32);
    Rijndael256(Fixed(key)).EncryptBlock(block.data(), out.data());
    return out;
}

Bytes DecryptBlock(const Bytes& key, const Bytes& block) {
    Bytes out(32);
    Rijndael256(Fixed(key)).DecryptBlock(block.data(), out.data());
    return out;
}

// Single-block answers recorded from libmcrypt 2.5.8's "rijndael-256" in ECB mode, so a change
// that broke both the reference and us would still show.
struct KnownAnswer {
    const char* name;
    Bytes key;
    Bytes plain;
    const char* cipherHex;
};

TEST(Rijndael256, KnownAnswers) {
    const KnownAnswer cases[] = {
        {"zero key and block", Bytes(32, 0), Bytes(32, 0),
         "c6227e7740b7e53b5cb77865278eab0726f62366d9aabad908936123a1fc8af3"},
        {"counting key and block", Sequence(0x00), Sequence(0x20),
         "1a3ee98d342af3e1f836b541ea69ec86531dd193635347bd5d2868db92cf65c2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncryptBlock(c.key, c.plain), FromHex(c.cipherHex));
        // Starts from the recorded cipher text, not from our own output, so two matching mistakes
        // in the two directions cannot hide each other.
        EXPECT_EQ(DecryptBlock(c.key, FromHex(c.cipherHex)), c.plain);
    }
}

TEST(Rijndael256, BlocksMatchLibmcryptOnRandomKeys) {
    std::mt19937 rng(1);
    Mcrypt ecb("ecb");
    for (int n = 0; n < 200; ++n) {
        const Bytes key = RandomBytes(rng, 32);
        const Bytes block = RandomBytes(rng, 32);
        // ECB does no chaining, so the IV argument stays empty.
        const Bytes expected = ecb.Encrypt(key, {}, block);
        ASSERT_EQ(EncryptBlock(key, block), expected) << "case " << n;
        ASSERT_EQ(DecryptBlock(key, expected), block) << "case " << n;
        // Decrypting a random block exercises the inverse tables on inputs encryption never made.
        ASSERT_EQ(DecryptBlock(key, block), ecb.Decrypt(key, {}, block)) << "case " << n;
    }
}

// Lengths around the block size decide how much padding is added (a whole block at multiples).
class Rijndael256Cbc : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Rijndael256Cbc, MatchesLibmcryptWithPkcs7) {
    std::mt19937 rng(static_cast<unsigned>(GetParam()) + 7);
    Mcrypt cbc("cbc");
    for (int n = 0; n < 5; ++n) {
        const Bytes key = RandomBytes(rng, 32);
        const Bytes iv = RandomBytes(rng, 32);
        const Bytes message = RandomBytes(rng, GetParam());
        // The reference gets its padding applied beforehand while EncryptCbc adds its own, so
        // equal results check our padding as well as the chaining.
        const Bytes expected = cbc.Encrypt(key, iv, reference::Pkcs7Pad(message));

        const Rijndael256 cipher(Fixed(key));
        const Bytes ours = cipher.EncryptCbc(message, Fixed(iv));
        ASSERT_EQ(ours, expected);
        // Together these two rules force a whole extra block at multiples: 31 bytes become 32, but
        // 32 become 64.
        ASSERT_EQ(ours.size() % 32, 0u);
        ASSERT_GT(ours.size(), message.size());

        const auto back = cipher.DecryptCbc(expected, Fixed(iv));
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, message);
    }
}

// 31 and 63 need a single byte of padding, 0, 32 and 64 a full block; 65541 leaves 5 bytes in its
// last block and gets 27.
INSTANTIATE_TEST_SUITE_P(Lengths, Rijndael256Cbc,
                         ::testing::Values(0, 1, 16, 31, 32, 33, 63, 64, 65, 1000, 4096, 4099,
                                           65536 + 5));

TEST(Rijndael256, OneKeyServesManyMessages) {
    // The schedule is expanded once; using it must not disturb it.
    std::mt19937 rng(3);
    const Bytes key = RandomBytes(rng, 32);
    const Rijndael256 cipher(Fixed(key));
    Mcrypt cbc("cbc");
    for (int n = 0; n < 20; ++n) {
        const Bytes iv = RandomBytes(rng, 32);
        // 0 to 299 bytes, thus one to ten cipher blocks under the same schedule.
        const Bytes message = RandomBytes(rng, rng() % 300);
        const Bytes sealed = cipher.EncryptCbc(message, Fixed(iv));
        ASSERT_EQ(sealed, cbc.Encrypt(key, iv, reference::Pkcs7Pad(message)));
        ASSERT_EQ(cipher.DecryptCbc(sealed, Fixed(iv)), message);
    }
}

std::string Repeat(const std::string& hex, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += hex;
    }
    return out;
}

// The end of the last plain block as it comes out of the cipher, before the padding is
// removed; the rest of that block is 0x41.
struct PaddingCase {
    const char* name;
    std::string tailHex;
    int expectedLength;  // bytes kept of the two-block message, or -1 for a rejection
};

TEST(Rijndael256, DecryptChecksPkcs7Padding) {
    const PaddingCase cases[] = {
        {"one byte of padding", "01", 63},
        {"pad 2 after a byte that looks like pad 1", "010202", 62},
        {"pad 16", Repeat("10", 16), 48},
        {"whole block of padding", Repeat("20", 32), 32},
        {"zero pad byte", "00", -1},
        {"pad 33, longer than a block", Repeat("21", 32), -1},
        {"pad 0xFF", Repeat("ff", 32), -1},
        {"pad 3 with a wrong first byte", "040303", -1},
        {"pad 3 with a wrong middle byte", "030403", -1},
        {"pad 16 with a wrong first byte", "11" + Repeat("10", 15), -1},
        {"pad 32 with a wrong first byte", "1f" + Repeat("20", 31), -1},
        {"pad 32 with a wrong middle byte", Repeat("20", 15) + "00" + Repeat("20", 16), -1},
    };
    std::mt19937 rng(4);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes iv = RandomBytes(rng, 32);
    const Rijndael256 cipher(Fixed(key));
    Mcrypt cbc("cbc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two full blocks go to the reference without further padding; EncryptCbc would append
        // correct padding of its own, so it could not produce the malformed endings.
        Bytes plain(64, 0x41);
        std::fill(plain.begin(), plain.begin() + 32, 0x5A);  // a full data block first
        const Bytes tail = FromHex(c.tailHex);
        // Lays the tail over the end. For "010202" bytes 61 to 63 are 01 02 02; the last one says
        // 2, so 62 bytes stay and the 01 is kept as data.
        std::copy(tail.begin(), tail.end(), plain.end() - static_cast<long>(tail.size()));
        const auto result = cipher.DecryptCbc(cbc.Encrypt(key, iv, plain), Fixed(iv));
        if (c.expectedLength < 0) {
            EXPECT_FALSE(result.has_value());
        } else {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, Bytes(plain.begin(), plain.begin() + c.expectedLength));
        }
    }
    // Padding-like bytes in an earlier block are data.
    Bytes plain(64, 0x41);
    // A block full of 32 would be valid padding if it came last. The real padding is the single 1
    // at the end, so 63 bytes remain.
    std::fill(plain.begin(), plain.begin() + 32, 32);
    plain[63] = 1;
    EXPECT_EQ(cipher.DecryptCbc(cbc.Encrypt(key, iv, plain), Fixed(iv)),
              Bytes(plain.begin(), plain.end() - 1));
}

TEST(Rijndael256, DecryptRejectsLengthsThatAreNotWholeBlocks) {
    std::mt19937 rng(5);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes iv = RandomBytes(rng, 32);
    const Rijndael256 cipher(Fixed(key));
    // 0 is divisible by 32 but still refused, since padded cipher text has at least one block.
    for (const std::size_t length : {0, 1, 31, 33, 63, 65, 100}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(cipher.DecryptCbc(RandomBytes(rng, length), Fixed(iv)).has_value());
    }
}

TEST(Rijndael256, WrongKeyOrIvRarelyYieldsValidPadding) {
    // A random last block passes the padding check about once in 256; a decoder that accepted
    // garbage much more often would be checking too little.
    std::mt19937 rng(6);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes iv = RandomBytes(rng, 32);
    // 100 bytes are padded to 128, four blocks. Only the key varies below: in CBC the IV enters
    // just the first plain block, so it could not change the padding in the fourth.
    const Bytes sealed = Rijndael256(Fixed(key)).EncryptCbc(RandomBytes(rng, 100), Fixed(iv));
    int accepted = 0;
    for (int n = 0; n < 2000; ++n) {
        const Bytes otherKey = RandomBytes(rng, 32);
        accepted += Rijndael256(Fixed(otherKey)).DecryptCbc(sealed, Fixed(iv)).has_value() ? 1 : 0;
    }
    // 2000 / 256 predicts about 8 acceptances, so 25 leaves room for chance. A decoder that only
    // looked for a last byte from 1 to 32 would accept about 250.
    EXPECT_LT(accepted, 25);
}

}  // namespace
}  // namespace pw
