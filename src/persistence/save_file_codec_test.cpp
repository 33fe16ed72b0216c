/*
 * Checks the save-file codec against a second implementation in pw::reference, so that a mistake
 * made alike in the codec's writer and reader still shows. The file under test is a 32-byte salt,
 * a 32-byte IV and cipher text in 32-byte blocks, which hides a 4-byte length and one gzip member.
 * Round trips and byte-for-byte comparisons run the codec and the reference in both directions.
 * Damage tests either alter a finished file, or build a faulty plain block and let
 * SealedByReference encrypt it properly, so that the fault gets past the cipher and padding.
 * Salts, IVs and random generators are fixed where a result has to be repeatable.
 */
#include "persistence/save_file_codec.h"

#include "persistence/save_file_reference_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace pw {
namespace {

using reference::Bytes;
using reference::ToBytes;

constexpr std::string_view kPassPhrase = "T3st-pass/phrase_of_30 chars!?";
// WrongPassPhraseFails uses hand-edited variants of this phrase, so a change here has to be
// carried over to them.
static_assert(kPassPhrase.size() == 30);

// A player name with two-, three- and four-byte UTF-8 sequences.
constexpr std::string_view kName = "Zoë Ångström-Łukasiewicz 李小龍 🎰";

// The name goes in without JSON escaping, so it must not contain a quote or a backslash. The
// non-ASCII characters of the result come from the name alone, so the name decides how far byte
// and character counts differ.
std::string SaveJson(std::string_view name) {
    return R"({"countryIso":"DE","fraudStatus":0,"wb":true,"c":[],"iv":{"it":[)"
           R"({"currency":1,"value":2500.5},{"currency":11,"value":340}]},)"
           R"("ps":{"ts":7,"s":true,"fb":true,"gender":2,"age":31,"name":")" +
           std::string(name) +
           R"(","email":"zoe@example.org","screenTime":5123,"soundOn":true},)"
           R"("prizes":{"type":0,"played":3,"rewardCount":[0,1,2],"refresh":0,)"
           R"("generalReset":638412345678900000,"discovered":true,"items":[)"
           R"({"index":0,"tier":2,"units":500,"state":4,"back":1}],"haveBad":false},)"
           R"("mpo":false,"snd":true,"ifsrc":[true,false,false],"vam":-1,"wac":12})";
}

// Byte i is first + 3 * i, which by default runs 10, 13, 16 up to 6D in hex without wrapping. All
// bytes differ, so a shifted or reordered salt would show in a comparison. The default start also
// keeps clear of the gzip signature 1F 8B 08, which EncodeWith refuses.
SaveFileCodec::Salt FixedSalt(std::uint8_t first = 0x10) {
    SaveFileCodec::Salt salt;
    for (std::size_t i = 0; i < salt.size(); ++i) {
        salt[i] = static_cast<std::uint8_t>(first + 3 * i);
    }
    return salt;
}

// The values run A0, A7, AE up to 79 in hex. Since 7 * 31 = 217 still fits a byte, no two are
// equal, and the pattern differs from the salt's, so swapping the two fields would be noticed.
SaveFileCodec::Iv FixedIv() {
    SaveFileCodec::Iv iv;
    for (std::size_t i = 0; i < iv.size(); ++i) {
        iv[i] = static_cast<std::uint8_t>(0xA0 ^ (7 * i));
    }
    return iv;
}

Bytes AsBytes(const SaveFileCodec::Salt& a) {
    return Bytes(a.begin(), a.end());
}

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function that returns void. A failure is
// therefore recorded, and the caller carries on with whatever bytes came back.
Bytes EncodeFixed(std::string_view text) {
    const SaveFileEncodeResult encoded =
        SaveFileCodec::EncodeWith(text, kPassPhrase, FixedSalt(), FixedIv());
    EXPECT_TRUE(encoded.ok()) << SaveFileStatusName(encoded.status);
    return encoded.bytes;
}

// This is the codec under test with the usual phrase filled in; the independent reader is always
// called as reference::Decode.
SaveFileDecodeResult Decode(const Bytes& file, std::string_view passPhrase = kPassPhrase) {
    return SaveFileCodec::Decode(file, passPhrase);
}

// A file from the independent writer with a plain block made by the test.
Bytes SealedByReference(const Bytes& plain) {
    return reference::SealPlainBlock(plain, kPassPhrase, AsBytes(FixedSalt()), AsBytes(FixedIv()));
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives one per
// character in valid text. "Zoë" is 5A 6F C3 AB: AB is skipped, so four bytes count as three.
std::size_t CodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

struct TextCase {
    const char* name;
    std::string text;
};

// Each copy is followed by a comma, so the closing "0]" supplies a last element and keeps the
// array valid JSON.
std::string LargeText() {
    std::string large = "[";
    for (int i = 0; i < 500; ++i) {
        large += SaveJson(kName) + ",";
    }
    return large + "0]";
}

// The texts span the extremes for compression and for UTF-8. The boundary entry holds the first
// and last code points of the encoding lengths, U+007F, U+0080, U+07FF, U+0800, U+FFFF, U+10000
// and U+10FFFF, plus U+D7FF and U+E000 on either side of the surrogates.
std::vector<TextCase> RoundTripTexts() {
    std::mt19937 rng(11);
    std::string incompressible;
    for (int i = 0; i < 20000; ++i) {
        // Gives printable ASCII from '!' (33) to '~' (126). With 94 equally likely characters,
        // each carries about 6.55 bits, so the gzip stream stays above 16,000 bytes and the cipher
        // text covers hundreds of blocks.
        incompressible.push_back(static_cast<char>('!' + rng() % 94));
    }
    return {
        {"empty text", ""},
        {"empty object", "{}"},
        {"save with a non-ASCII name", SaveJson(kName)},
        {"non-ASCII only", std::string(kName)},
        {"UTF-8 boundary code points",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
         "\xF4\x8F\xBF\xBF"},
        {"large repetitive text", LargeText()},
        {"incompressible text", incompressible},
    };
}

TEST(SaveFileCodec, RoundTripsAndLaysOutTheFile) {
    for (const auto& c : RoundTripTexts()) {
        SCOPED_TRACE(c.name);
        const SaveFileEncodeResult encoded = SaveFileCodec::Encode(c.text, kPassPhrase);
        ASSERT_TRUE(encoded.ok()) << SaveFileStatusName(encoded.status);
        // The smallest file is salt, IV and one block: 32 + 32 + 32 = 96. The empty text reaches
        // it, as its 4-byte length and 20-byte gzip member make 24 bytes, padded to 32.
        ASSERT_GE(encoded.bytes.size(), 96u);
        EXPECT_EQ((encoded.bytes.size() - 64) % 32, 0u);

        const SaveFileDecodeResult decoded = Decode(encoded.bytes);
        ASSERT_TRUE(decoded.ok()) << SaveFileStatusName(decoded.status);
        EXPECT_EQ(decoded.text, c.text);

        // The independent reader agrees, and the length field counts UTF-8 bytes.
        const auto independent = reference::Decode(encoded.bytes, kPassPhrase);
        ASSERT_TRUE(independent.has_value());
        EXPECT_EQ(independent->text, c.text);
        EXPECT_EQ(independent->lengthField, c.text.size());
    }
}

TEST(SaveFileCodec, LengthFieldCountsBytesNotCharacters) {
    const std::string text = SaveJson(kName);
    // Guards the test itself: with pure ASCII both counts would be equal, and a codec that counts
    // characters would pass.
    ASSERT_LT(CodePoints(text), text.size());
    const auto plain = reference::OpenPlainBlock(EncodeFixed(text), kPassPhrase);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(Bytes(plain->begin(), plain->begin() + 4),
              reference::LittleEndian32(static_cast<std::uint32_t>(text.size())));
    // The opposite direction: a file whose length was written as a byte count by the reference
    // must be accepted by the codec.
    EXPECT_EQ(Decode(SealedByReference(reference::PlainBlock(text))).text, text);
}

TEST(SaveFileCodec, EveryWriteDrawsANewSaltAndIv) {
    const std::string text = SaveJson(kName);
    const Bytes first = SaveFileCodec::Encode(text, kPassPhrase).bytes;
    const Bytes second = SaveFileCodec::Encode(text, kPassPhrase).bytes;
    // The salt and IV don't influence compression, so equal texts give files of equal size. The
    // check also has to come before the ranges below are compared.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(Bytes(first.begin(), first.begin() + 32), Bytes(second.begin(), second.begin() + 32));
    EXPECT_NE(Bytes(first.begin() + 32, first.begin() + 64),
              Bytes(second.begin() + 32, second.begin() + 64));
    EXPECT_EQ(Decode(first).text, text);
    EXPECT_EQ(Decode(second).text, text);
}

TEST(SaveFileCodec, FixedSaltAndIvGiveTheIndependentWritersBytes) {
    const std::string text = SaveJson(kName);
    const Bytes ours = EncodeFixed(text);
    EXPECT_EQ(Bytes(ours.begin(), ours.begin() + 32), AsBytes(FixedSalt()));
    const auto iv = FixedIv();
    EXPECT_EQ(Bytes(ours.begin() + 32, ours.begin() + 64), Bytes(iv.begin(), iv.end()));
    // Same gzip settings (default level, no header fields), so the whole file must match.
    EXPECT_EQ(ours, SealedByReference(reference::PlainBlock(text)));
    // The plain block is the count, then one gzip member and nothing else before the padding.
    const auto plain = reference::OpenPlainBlock(ours, kPassPhrase);
    ASSERT_TRUE(plain.has_value());
    // Offset 4 is the first byte after the length. 1F 8B marks gzip and 08 is the deflate method.
    EXPECT_EQ((*plain)[4], 0x1F);
    EXPECT_EQ((*plain)[5], 0x8B);
    EXPECT_EQ((*plain)[6], 0x08);
    // Gunzip refuses leftover input, so success also proves that nothing follows the member.
    EXPECT_EQ(reference::Gunzip(Bytes(plain->begin() + 4, plain->end())), text);
}

// Gzip streams as other writers make them: any level, optional header fields.
TEST(SaveFileCodec, DecodesFilesFromTheIndependentWriter) {
    struct Case {
        const char* name;
        reference::GzipOptions options;
    };
    const Case cases[] = {
        {"default level", {}},
        {"stored, no compression", reference::GzipLevel(0)},
        {"fastest", reference::GzipLevel(1)},
        {"best", reference::GzipLevel(9)},
        {"name, comment, extra field, time and header CRC",
         [] {
             reference::GzipOptions options;
             options.fileName = "mdata.json";
             options.comment = "written elsewhere";
             // The length is passed explicitly because the string contains a zero byte. It is one
             // subfield of a gzip extra field: the id "XY", the size 2 in little-endian order,
             // then the two data bytes "hi".
             options.extra = std::string("XY\x02\x00hi", 6);
             options.mtime = 1700000000;
             options.headerCrc = true;
             return options;
         }()},
    };
    std::mt19937 rng(12);
    for (const auto& c : cases) {
        // The empty text, a single save and 500 saves put each header variant in front of a tiny,
        // a normal and a long deflate stream.
        for (const std::string& text : {std::string(), SaveJson(kName), LargeText()}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(text.size()) + " bytes");
            // The order in which the two RandomBytes arguments are evaluated is up to the
            // compiler, so the salt and IV may be swapped between builds. Nothing below depends on
            // which is which.
            const Bytes file = reference::Encode(text, kPassPhrase, reference::RandomBytes(rng, 32),
                                                 reference::RandomBytes(rng, 32), c.options);
            const SaveFileDecodeResult decoded = Decode(file);
            ASSERT_TRUE(decoded.ok()) << SaveFileStatusName(decoded.status);
            EXPECT_EQ(decoded.text, text);
        }
    }
}

TEST(SaveFileCodec, WrongPassPhraseFails) {
    const Bytes file = EncodeFixed(SaveJson(kName));
    const std::string wrong[] = {
        "T3st-pass/phrase_of_30 chars!!",   // last character
        "t3st-pass/phrase_of_30 chars!?",   // case of the first
        "T3st-pass/phrase_of_30 chars!",    // one shorter
        "T3st-pass/phrase_of_30 chars!? ",  // one longer
        " T3st-pass/phrase_of_30 chars!?",  // leading space
        "completely different phrase 123",
    };
    for (const auto& passPhrase : wrong) {
        SCOPED_TRACE(passPhrase);
        // The status is left open on purpose. A wrong key turns the plain block into noise, and
        // chance decides which check trips first: about one block in 256 even ends in valid
        // padding and is only caught later.
        const SaveFileDecodeResult decoded = Decode(file, passPhrase);
        EXPECT_FALSE(decoded.ok());
        EXPECT_TRUE(decoded.text.empty());
    }
    // Control: the same file opens with the right phrase, so the failures above come from the
    // phrase and not from the file.
    EXPECT_TRUE(Decode(file).ok());
}

TEST(SaveFileCodec, EmptyPassPhraseIsRefused) {
    EXPECT_EQ(SaveFileCodec::Encode("{}", "").status, SaveFileStatus::EmptyPassPhrase);
    EXPECT_EQ(SaveFileCodec::EncodeWith("{}", "", FixedSalt(), FixedIv()).status,
              SaveFileStatus::EmptyPassPhrase);
    // Decoding needs a real encrypted file here, because a gzip signature or a short file is
    // reported before the phrase is examined.
    EXPECT_EQ(Decode(EncodeFixed("{}"), "").status, SaveFileStatus::EmptyPassPhrase);
}

TEST(SaveFileCodec, GzipSignatureMeansAnOldUnencryptedFile) {
    // This file keeps a valid size and layout and differs only in its first three bytes, which
    // shows that the signature outranks everything else about the file.
    Bytes overwritten = EncodeFixed(SaveJson(kName));
    overwritten[0] = 0x1F;
    overwritten[1] = 0x8B;
    overwritten[2] = 0x08;
    const struct {
        const char* name;
        Bytes file;
        SaveFileStatus expected;
    } cases[] = {
        {"plain gzip of a save", reference::Gzip(SaveJson(kName)), SaveFileStatus::GzipSignature},
        {"the three signature bytes alone", {0x1F, 0x8B, 0x08}, SaveFileStatus::GzipSignature},
        {"encrypted file starting with the signature", overwritten, SaveFileStatus::GzipSignature},
        {"other compression method", {0x1F, 0x8B, 0x09, 0x00}, SaveFileStatus::Truncated},
        {"two signature bytes", {0x1F, 0x8B}, SaveFileStatus::Truncated},
    };
    // The two Truncated cases show that all three signature bytes are needed: 1F 8B alone, or
    // followed by 09, is just a file too short to hold a salt, an IV and a block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.file).status, c.expected);
        // Decided before the pass phrase is looked at.
        EXPECT_EQ(Decode(c.file, "other").status, c.expected);
    }
}

TEST(SaveFileCodec, NeverWritesAFileThatReadsAsGzip) {
    // A random salt starts with 1F 8B 08 once in 2^24 writes; the reader would then delete the
    // player's save as an old gzip file.
    auto salt = FixedSalt();
    salt[0] = 0x1F;
    salt[1] = 0x8B;
    salt[2] = 0x08;
    EXPECT_EQ(SaveFileCodec::EncodeWith("{}", kPassPhrase, salt, FixedIv()).status,
              SaveFileStatus::UnsafeSalt);
    // One bit pattern away from the signature the salt is accepted again, so the refusal covers
    // exactly the three-byte match and not each salt that starts with 1F 8B.
    salt[2] = 0x07;
    const SaveFileEncodeResult nearMiss =
        SaveFileCodec::EncodeWith("{}", kPassPhrase, salt, FixedIv());
    ASSERT_TRUE(nearMiss.ok());
    EXPECT_EQ(Decode(nearMiss.bytes).text, "{}");
}

TEST(SaveFileCodec, TruncationAtAnyOffsetFails) {
    const Bytes file = EncodeFixed(SaveJson(kName));
    // Besides lengths that break the block layout, this includes cuts on a block boundary, such as
    // 96 when the file is longer. Those look well formed from outside, and only the padding or the
    // gzip stream can reveal the missing end.
    for (std::size_t length = 0; length < file.size(); ++length) {
        const SaveFileDecodeResult decoded = Decode(Bytes(file.begin(), file.begin() + length));
        ASSERT_FALSE(decoded.ok()) << "kept " << length << " of " << file.size();
        ASSERT_TRUE(decoded.text.empty());
    }
}

TEST(SaveFileCodec, AppendedBytesFail) {
    const Bytes file = EncodeFixed(SaveJson(kName));
    std::mt19937 rng(13);
    // With 32, 64 and 96 extra bytes the file still consists of whole blocks, so the size check
    // can't help and the decrypted noise at the end has to be rejected. Other counts fail on the
    // size alone.
    for (std::size_t extra = 1; extra <= 96; ++extra) {
        Bytes longer = file;
        const Bytes tail = reference::RandomBytes(rng, extra);
        longer.insert(longer.end(), tail.begin(), tail.end());
        ASSERT_FALSE(Decode(longer).ok()) << extra << " bytes appended";
    }
}

// Nothing authenticates the file, so a change in the IV reaches the plain block bit for bit and
// may land in a gzip header field nobody checks (time, flags for text, OS). Anything else
// must fail: the salt changes the key, and the cipher text garbles whole blocks that the gzip
// checksum or the padding then rejects.
TEST(SaveFileCodec, FlippedBitsFailOrLeaveTheTextIntact) {
    // Kept short because each bit of the file costs a full decode with its own key derivation.
    const std::string text = R"({"ps":{"name":"Zoë"}})";
    const Bytes file = EncodeFixed(text);
    int intactFromIv = 0;
    for (std::size_t byte = 0; byte < file.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = file;
            damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
            const SaveFileDecodeResult decoded = Decode(damaged);
            // In CBC, a flipped IV bit flips the same bit of the first plain block. Plain bytes 0
            // to 3 are the length and the gzip member starts at 4, so its time stamp at member
            // offset 4 is plain bytes 8 to 11, or file bytes 40 to 43.
            const bool inIv = byte >= 32 && byte < 64;
            // An IV flip may also fail, for example in the length at file bytes 32 to 35, and then
            // takes the else branch. A successful decode outside the IV lands there too and fails
            // the assertion.
            if (decoded.ok() && inIv) {
                ASSERT_EQ(decoded.text, text) << "byte " << byte << " bit " << bit;
                ++intactFromIv;
            } else {
                ASSERT_FALSE(decoded.ok()) << "byte " << byte << " bit " << bit;
            }
        }
    }
    // The gzip time stamp alone is 32 such bits.
    EXPECT_GE(intactFromIv, 32);
}

// Plain blocks the game never writes, sealed properly so that only the inner checks can
// catch them.
TEST(SaveFileCodec, RejectsDamagedPlainBlocks) {
    const std::string text = SaveJson(kName);
    const Bytes gz = reference::Gzip(text);
    const auto size = static_cast<std::uint32_t>(text.size());
    // Puts any length in front of any gzip bytes, so a case can be wrong in one of them while the
    // other stays correct.
    auto block = [](std::uint32_t length, Bytes gzip) {
        // Sized first: g++ 12 misreads an insert at the end of a 4-byte vector (-Warray-bounds).
        Bytes plain = reference::LittleEndian32(length);
        plain.resize(4 + gzip.size());
        std::copy(gzip.begin(), gzip.end(), plain.begin() + 4);
        return plain;
    };
    // The gzip trailer is the CRC-32 followed by the uncompressed size, four bytes each with the
    // low byte first. Index 8 from the end is therefore the lowest CRC byte, and index 4 the
    // lowest size byte.
    auto flipped = [&](std::size_t indexFromEnd) {
        Bytes g = gz;
        g[g.size() - indexFromEnd] ^= 0x01;
        return g;
    };
    // The gzip format itself allows members in a row, and each one here is intact. The codec
    // accepts exactly one, so the second counts as stray data.
    Bytes twoMembers = gz;
    twoMembers.insert(twoMembers.end(), gz.begin(), gz.end());
    Bytes trailing = gz;
    trailing.push_back(0x00);
    Bytes zlibWrapped(compressBound(text.size()));
    // compress reads this as the buffer capacity and overwrites it with the size used, which is
    // why the vector is shrunk afterwards.
    uLongf zlibSize = zlibWrapped.size();
    ASSERT_EQ(compress(zlibWrapped.data(), &zlibSize, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
              Z_OK);
    zlibWrapped.resize(zlibSize);
    // Deflate's best case is a 258-byte match coded in two bits, which is 4 * 258 = 1032 output
    // bytes per input byte. A gzip stream of 500 bytes can thus never yield more than 516,000, and
    // a larger announced length is refused before inflating.
    const std::uint32_t ratioLimit = static_cast<std::uint32_t>(1032 * gz.size());

    // The expected statuses also fix the order of the checks. A length that is negative as int32
    // or impossibly large gives BadLengthField although the gzip data is fine; a plausible but
    // wrong one is found only by inflating and gives LengthMismatch; a broken or surplus stream
    // gives BadGzip.
    const struct {
        const char* name;
        Bytes plain;
        SaveFileStatus expected;
    } cases[] = {
        {"empty plain block", {}, SaveFileStatus::Truncated},
        {"three bytes", {1, 0, 0}, SaveFileStatus::Truncated},
        {"length only", reference::LittleEndian32(0), SaveFileStatus::BadGzip},
        {"negative length", block(0xFFFFFFFFu, gz), SaveFileStatus::BadLengthField},
        {"most negative length", block(0x80000000u, gz), SaveFileStatus::BadLengthField},
        {"largest int32 length", block(0x7FFFFFFFu, gz), SaveFileStatus::BadLengthField},
        {"beyond the text limit", block(SaveFileCodec::kMaxTextBytes + 1, gz),
         SaveFileStatus::BadLengthField},
        {"more than deflate can expand to", block(ratioLimit + 1, gz),
         SaveFileStatus::BadLengthField},
        {"length one short", block(size - 1, gz), SaveFileStatus::LengthMismatch},
        {"length one over", block(size + 1, gz), SaveFileStatus::LengthMismatch},
        {"length zero", block(0, gz), SaveFileStatus::LengthMismatch},
        {"gzip trailer cut off", block(size, Bytes(gz.begin(), gz.end() - 8)),
         SaveFileStatus::BadGzip},
        {"gzip stream cut in the middle", block(size, Bytes(gz.begin(), gz.begin() + 40)),
         SaveFileStatus::BadGzip},
        {"wrong CRC", block(size, flipped(8)), SaveFileStatus::BadGzip},
        {"wrong size in the trailer", block(size, flipped(4)), SaveFileStatus::BadGzip},
        {"byte after the stream", block(size, trailing), SaveFileStatus::BadGzip},
        {"two gzip members", block(size, twoMembers), SaveFileStatus::BadGzip},
        {"zlib instead of gzip", block(size, zlibWrapped), SaveFileStatus::BadGzip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sealed file always has valid padding. Even the empty plain block becomes 32 padding
        // bytes and a 96-byte file, so its Truncated status comes from the check on the decrypted
        // data.
        const SaveFileDecodeResult decoded = Decode(SealedByReference(c.plain));
        EXPECT_EQ(decoded.status, c.expected) << SaveFileStatusName(decoded.status);
        EXPECT_TRUE(decoded.text.empty());
    }
    // Control: the same helper with the true length and an untouched stream decodes, so each
    // rejection is due to the one thing its case changes.
    EXPECT_TRUE(Decode(SealedByReference(block(size, gz))).ok());
}

TEST(SaveFileCodec, StopsAGzipBombAtTheAnnouncedLength) {
    // 64 MiB of zeros compress to about 64 KB; announcing less or the most allowed must end
    // the inflation at the announced size rather than unpacking everything.
    const std::string huge(64u << 20, '\0');
    const Bytes gz = reference::Gzip(huge, reference::GzipLevel(9));
    // Level 9 leaves roughly 65,000 bytes, and 1032 times that is about 64 MiB, so the ratio check
    // lets both lengths through and only the inflation limit can stop them. If kMaxTextBytes were
    // ever exactly 64 MiB, the second case would no longer be a mismatch.
    for (const std::uint32_t announced :
         {std::uint32_t{1000}, static_cast<std::uint32_t>(SaveFileCodec::kMaxTextBytes)}) {
        SCOPED_TRACE(announced);
        Bytes plain = reference::LittleEndian32(announced);
        plain.insert(plain.end(), gz.begin(), gz.end());
        const SaveFileDecodeResult decoded = Decode(SealedByReference(plain));
        EXPECT_EQ(decoded.status, SaveFileStatus::LengthMismatch);
        EXPECT_TRUE(decoded.text.empty());
    }
}

TEST(SaveFileCodec, TextMustBeUtf8BothWays) {
    // The last three entries put the fault at offset 8, at offset 7 and after a complete
    // three-byte character. A validator that skips ASCII eight bytes at a time must still notice
    // each of them.
    const std::string invalid[] = {
        "\x80",                         // lone continuation byte
        "\xFF",                         // never valid
        "\xC3\x28",                     // continuation missing
        "\xC0\xAF",                     // overlong two-byte form
        "\xE0\x80\xAF",                 // overlong three-byte form
        "\xED\xA0\x80",                 // UTF-16 surrogate
        "\xF4\x90\x80\x80",             // above U+10FFFF
        "\xF8\x88\x80\x80\x80",         // five-byte form
        "\xE2\x82",                     // ends inside a character
        "{\"name\":\"\xF0\x9F\x8E\"}",  // truncated emoji
        "12345678\x80",                 // right after a run of ASCII
        "1234567\xC3",                  // ends inside a character after ASCII
        "12345678abcdefgh\xE2\x82\xAC\xE2\x82",
    };
    for (const auto& text : invalid) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(SaveFileCodec::Encode(text, kPassPhrase).status, SaveFileStatus::InvalidUtf8);
        // The writer refuses such text, so the reference has to produce the file. Its length and
        // gzip stream are correct, which leaves the UTF-8 check as the only one that can object.
        const SaveFileDecodeResult decoded = Decode(SealedByReference(reference::PlainBlock(text)));
        EXPECT_EQ(decoded.status, SaveFileStatus::InvalidUtf8);
        EXPECT_TRUE(decoded.text.empty());
    }
}

TEST(SaveFileCodec, RefusesTextsBeyondTheLimit) {
    // Plain ASCII is valid UTF-8, so one byte over the limit is the only reason for refusal.
    const std::string text(SaveFileCodec::kMaxTextBytes + 1, 'a');
    EXPECT_EQ(SaveFileCodec::Encode(text, kPassPhrase).status, SaveFileStatus::TextTooLong);
}

TEST(SaveFileCodec, FuzzSeedStaysDecodable) {
    // The fuzz corpus holds a real file so that mutations start past the cipher.
    const char* root = std::getenv("PW_SOURCE_DIR");
    // Without the variable the corpus can't be located, so the test is skipped rather than failed.
    if (root == nullptr) {
        GTEST_SKIP() << "PW_SOURCE_DIR not set";
    }
    std::ifstream in(std::filesystem::path(root) / "fuzz/corpus/fuzz_save_file/valid_save.bin",
                     std::ios::binary);
    ASSERT_TRUE(in.good());
    // The iterators don't convert to bytes, so the braces pick the range constructor and the whole
    // file is read. With parentheses the line could be parsed as a function declaration.
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The seed is sealed with its own phrase, not kPassPhrase. Replacing the seed means sealing
    // the new one with this phrase as well.
    const SaveFileDecodeResult decoded =
        SaveFileCodec::Decode(file, "fuzz-pass-phrase/30-chars-long");
    EXPECT_TRUE(decoded.ok()) << SaveFileStatusName(decoded.status);
}

}  // namespace
}  // namespace pw
