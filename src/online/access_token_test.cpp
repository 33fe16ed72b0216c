#include "online/access_token.h"

#include <gtest/gtest.h>

#include <string>

namespace pw::Online {
namespace {

struct DecodeCase {
    const char* name;
    std::string token;
    std::optional<std::string> text;
};

TEST(AccessTokenTest, TheMiddlePartDecodesInEitherAlphabetWithPaddingAdded) {
    for (const DecodeCase& c : {
             // 4n characters: nothing appended.
             DecodeCase{"Exact", "h.eyJzdWIiOiJhYmMifQ==.s", R"({"sub":"abc"})"},
             // 4n + 2: two "=" appended.
             DecodeCase{"TwoMissing", "h.eyJzdWIiOiJhYmMifQ.s", R"({"sub":"abc"})"},
             // 4n + 3: one "=" appended.
             DecodeCase{"OneMissing", "h.eyJhYiI6MX0.s", R"({"ab":1})"},
             // The URL-safe alphabet of web tokens ("-" and "_") and the standard one ("+", "/").
             DecodeCase{"UrlSafe", "h.Pz8-Pz8_.s", "?\?>?\?\?"},
             DecodeCase{"Standard", "h.Pz8+Pz8/.s", "?\?>?\?\?"},
             DecodeCase{"EmptyMiddle", "h..s", ""},
             DecodeCase{"TwoParts", "h.eyJzdWIiOiJhYmMifQ", std::nullopt},
             DecodeCase{"NoDot", "eyJzdWIiOiJhYmMifQ", std::nullopt},
             DecodeCase{"NotBase64", "h.e*J9.s", std::nullopt},
             DecodeCase{"OneTooMany", "h.eyJzd.s", std::nullopt},
         }) {
        EXPECT_EQ(DecodeToken(c.token), c.text) << c.name;
    }
}

TEST(AccessTokenTest, ClaimsAreReadWithNumbersAsTheirTextAndAnythingElseRefused) {
    std::string error;
    auto token = ParseTokenStructure(
        R"({"sub":"u-1","exp":1767225600,"accountId":"a","email":"e@x","extra":[1]})", &error);
    ASSERT_TRUE(token) << error;
    EXPECT_EQ(token->sub, "u-1");
    EXPECT_EQ(token->exp, "1767225600");
    EXPECT_EQ(token->accountId, "a");
    EXPECT_EQ(token->registrationMethod, "");

    EXPECT_FALSE(ParseTokenStructure(R"({"sub":{"id":1}})", &error));
    EXPECT_NE(error.find("\"sub\""), std::string::npos);
    EXPECT_FALSE(ParseTokenStructure("not json", &error));
    EXPECT_FALSE(ParseTokenStructure("[1]", &error));
}

}  // namespace
}  // namespace pw::Online
