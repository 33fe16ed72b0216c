// The parsers of what arrives from outside, without a server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app.h"
#include "settings.h"
#include "wire.h"

namespace pw::server {
namespace {

// The limit is 128 characters, checked from both sides. The id with a zero byte is built with an
// explicit length, since the bare literal would end at "a" and be a valid id.
TEST(ServerWire, UserIdsAreShortPlainText) {
    const std::pair<std::string, bool> cases[] = {
        {"6f1c2a4e-0b7d-4c53-9a51-2f0f7c1b8e11", true},
        {"player_1.a:b", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"a b", false},
        {"a/b", false},
        {"ä", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [id, ok] : cases) {
        EXPECT_EQ(IsValidUserId(id), ok) << id;
    }
}

// A trailing slash and the query are not part of the path, and an address without a path gives an
// empty one. Port 0 stands for no usable port: none is written, or the number is above 65535.
TEST(ServerWire, AddressesGiveTheirPathAndPort) {
    EXPECT_EQ(UrlPath("http://127.0.0.1:8470/analytics"), "/analytics");
    EXPECT_EQ(UrlPath("http://127.0.0.1:8470/analytics/"), "/analytics");
    EXPECT_EQ(UrlPath("https://example.com"), "");
    EXPECT_EQ(UrlPath("http://h/a/b?x=1"), "/a/b");
    EXPECT_EQ(UrlPort("http://127.0.0.1:8470/analytics"), 8470);
    // The colons inside the brackets belong to the IPv6 address; only one after the closing
    // bracket introduces a port.
    EXPECT_EQ(UrlPort("http://[::1]:9000"), 9000);
    EXPECT_EQ(UrlPort("http://[::1]"), 0);
    EXPECT_EQ(UrlPort("http://host:99999"), 0);
    EXPECT_EQ(UrlPort("http://host"), 0);
}

TEST(ServerWire, TheBuiltInEconomyParsesAndBadOnesAreRefused) {
    const Economy e = ParseEconomy(BuiltInEconomy());
    EXPECT_EQ(e.currency, "vouchers");
    ASSERT_EQ(e.providers.size(), 2u);
    EXPECT_EQ(e.providers[0].options.size(), 4u);
    const PayoutProviderDef* provider = nullptr;
    // The lookup needs both the provider's name and the key to match. It also hands back the
    // provider, unless the caller passes null, as the last lookup does.
    const auto* option = e.FindOption({"paypal", 105}, &provider);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->units, 50000);
    EXPECT_EQ(provider->id, 1);
    EXPECT_EQ(e.FindOption({"paypaldynamic", 105}, nullptr), nullptr);

    // Each change starts from a newly parsed copy, so every refusal has a single cause: a repeated
    // option, zero units, then a missing currency.
    Json doc = Json::parse(BuiltInEconomy());
    doc["providers"][0]["options"].push_back(doc["providers"][0]["options"][0]);
    EXPECT_THROW(ParseEconomy(doc.dump()), ApiError);
    doc = Json::parse(BuiltInEconomy());
    doc["providers"][0]["options"][0]["units"] = 0;
    EXPECT_THROW(ParseEconomy(doc.dump()), ApiError);
    doc = Json::parse(BuiltInEconomy());
    doc.erase("currency");
    EXPECT_THROW(ParseEconomy(doc.dump()), ApiError);
}

TEST(ServerWire, TheFreshSaveObjectPassesItsOwnCheck) {
    EXPECT_NO_THROW(CheckSaveObject(DefaultSaveObject()));
    EXPECT_NO_THROW(CheckSaveObject("{}"));
    try {
        CheckSaveObject(R"({"prizes":{"items":[1]}})");
        // FAIL returns from the test, so reaching it cannot be mistaken for the expected
        // exception. The message has to name the offending key.
        FAIL();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_NE(std::string(e.what()).find("items"), std::string::npos);
    }
}

TEST(ServerWire, DeepNestingIsRefusedBeforeParsing) {
    const std::string deep = R"({"events":[{"event_data":)" + std::string(100000, '[') +
                             std::string(100000, ']') + "}]}";
    EXPECT_THROW(ParseEventBatch(deep), ApiError);
    // The 65 arrays lie inside an object, which makes 66 levels; the limit applies to save objects
    // as well as to event batches.
    EXPECT_THROW(CheckSaveObject(R"({"c":)" + std::string(65, '[') + std::string(65, ']') + "}"),
                 ApiError);
    // Brackets inside strings are text.
    EXPECT_NO_THROW(CheckSaveObject(R"({"countryIso":")" + std::string(1000, '[') + R"("})"));
    // An escaped quote does not end the string, so the brackets after it are still text.
    EXPECT_NO_THROW(ParseObject(R"({"a":"\"[[[[["})"));
}

TEST(ServerWire, TimesAreUtcWithMilliseconds) {
    EXPECT_EQ(IsoTime(0), "1970-01-01T00:00:00.000Z");
    // The input counts milliseconds since 1970: 1798048800 whole seconds give the date and time,
    // and the remaining 123 the fraction.
    EXPECT_EQ(IsoTime(1798048800123), "2026-12-23T18:00:00.123Z");
}

// A matching beginning is not enough: "abc" differs from "abcd" as it does from "abd".
TEST(ServerWire, SecretsCompareWhole) {
    EXPECT_TRUE(SecretEquals("abc", "abc"));
    EXPECT_FALSE(SecretEquals("abc", "abd"));
    EXPECT_FALSE(SecretEquals("abc", "abcd"));
    EXPECT_FALSE(SecretEquals("", ""));  // an unset secret opens nothing
    EXPECT_EQ(NewUuid().size(), 36u);
    EXPECT_NE(NewToken(), NewToken());
}

}  // namespace
}  // namespace pw::server

namespace pw::server {
namespace {

// scripts/local-settings, which scripts/setup runs: the server's secrets reach new and old
// settings files alike, and nothing of them is printed.
class LocalSettingsScript : public ::testing::Test {
  protected:
    // Standard output and errors go to one file, replaced on each run, so the returned text covers
    // everything the script printed.
    std::string Run(const std::filesystem::path& file) {
        const std::string out = (dir / "out.txt").string();
        const std::string cmd = std::string(PW_SOURCE_DIR) + "/scripts/local-settings " +
                                file.string() + " >" + out + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("pw-settings-" + NewToken().substr(0, 12));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(LocalSettingsScript, ANewFileGetsEverySecretFresh) {
    const auto file = dir / "settings.json";
    const std::string printed = Run(file);
    const std::string text = Read(file);
    // No placeholder may be left in a new file, since the server would otherwise take it for a
    // real value.
    EXPECT_EQ(text.find("CHANGE_ME"), std::string::npos);
    const ServerSettings s = ServerSettings::Parse(text);
    EXPECT_EQ(s.admin_token.size(), 48u);
    EXPECT_NE(s.token_secret, s.admin_token);
    // An empty secret fails here too, because searching for an empty text finds it at position 0.
    for (const auto& secret : {s.api_key, s.app_token, s.token_secret, s.admin_token}) {
        EXPECT_EQ(printed.find(secret), std::string::npos);
    }
    // The file holds secrets, so its mode must be exactly 0600: the owner reads and writes, nobody
    // else has access.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LocalSettingsScript, AnOlderFileGainsTheServerSecretsAndKeepsTheRest) {
    const auto file = dir / "settings.json";
    // This file has neither serverTokenSecret nor serverAdminToken; the script must add both and
    // leave the values of the other keys as they are.
    Json old = Json::parse(
        R"({"backendHost":"http://127.0.0.1:8470","analyticsHost":"http://127.0.0.1:8470/analytics",
        "analyticsAppId":"app","analyticsApiKey":"k1","apiKey":"k2","appToken":"k3","offerwallAppHash":"h",
        "savePassphrase":"p","supportEmail":"s","legalSiteBase":"l","makerSiteBase":"m",
        "packageName":"com.example","appVersion":"1.0"})");
    std::ofstream(file) << old.dump(2);
    const std::string printed = Run(file);
    const Json now = Json::parse(Read(file));
    for (const auto& [key, value] : old.items()) {
        EXPECT_EQ(now.at(key), value) << key;
    }
    const ServerSettings s = ServerSettings::Parse(Read(file));
    EXPECT_EQ(s.token_secret.size(), 64u);
    EXPECT_EQ(s.admin_token.size(), 64u);
    EXPECT_EQ(printed.find(s.admin_token), std::string::npos);
    // A second run must not change a single byte. If it drew new secrets, each setup would replace
    // those already in use.
    const std::string before = Read(file);
    Run(file);
    EXPECT_EQ(Read(file), before);
}

}  // namespace
}  // namespace pw::server
