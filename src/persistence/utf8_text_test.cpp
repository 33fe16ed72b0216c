/*
 * Table-driven checks of the decoder: one parameterised test compares the decoded bytes with the
 * expected text for every row of the table at the end. The rows cover clean text, the byte-order
 * mark and the kinds of ill-formed input.
 */
#include "persistence/utf8_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pw {
namespace {

struct Case {
    const char* name;
    // A std::string rather than a C string, so a row can hold NUL bytes when it gives the length,
    // as in "a\0b" with 3.
    std::string bytes;
    std::string text;
};

// GoogleTest finds this by name and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8TextTest : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8TextTest, Decodes) {
    EXPECT_EQ(Utf8Text::Decode(GetParam().bytes), GetParam().text);
}

const std::string kFffd = "\xEF\xBF\xBD";

// The number of replacements matters: E6 9D is a valid start cut short and gives one, while in E0
// 80 AF the 80 is out of range after E0, so the three bytes give three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8TextTest,
    ::testing::Values(Case{"ValidTextIsKept", "abc Zo\xC3\xAB \xE6\x9D\x8E \xF0\x9F\x8E\xB0",
                           "abc Zo\xC3\xAB \xE6\x9D\x8E \xF0\x9F\x8E\xB0"},
                      Case{"NulBytesAreText", std::string("a\0b", 3), std::string("a\0b", 3)},
                      Case{"ByteOrderMarkIsDropped", "\xEF\xBB\xBF{}", "{}"},
                      Case{"OnlyTheLeadingMarkIsDropped", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
                      Case{"StrayContinuationBytes", "a\x80\xBFz", "a" + kFffd + kFffd + "z"},
                      Case{"TruncatedSequenceIsOneReplacement", "a\xE6\x9D", "a" + kFffd},
                      Case{"TruncatedThenAscii", "\xF0\x9F\x8Ez", kFffd + "z"},
                      Case{"OverlongSlash", "\xC0\xAF", kFffd + kFffd},
                      Case{"OverlongThreeBytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
                      Case{"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                      Case{"BeyondU10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
                      Case{"InvalidLeadBytes", "\xFF\xFE", kFffd + kFffd},
                      Case{"MarkThenDamage", "\xEF\xBB\xBF\xFF", kFffd}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
