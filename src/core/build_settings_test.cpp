/*
 * Checks parsing, error messages and the hand-over of the extra certificate file, using the
 * example settings file as a valid base. Each failing case breaks a copy of it in one place.
 */
#include "core/build_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/web_request.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

nlohmann::json Example() {
    std::ifstream in(testing::SourceDir() / "config" / "settings.example.json");
    return nlohmann::json::parse(in);
}

TEST(BuildSettingsTest, TheExampleFileHoldsEveryKey) {
    std::string error;
    auto s = BuildSettings::Parse(Example().dump(), &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->packageName, "com.prizewheel.game");
    EXPECT_FALSE(s->backendHost.empty());
}

TEST(BuildSettingsTest, AMissingOrWrongKeyIsNamed) {
    auto doc = Example();
    doc.erase("savePassphrase");
    std::string error;
    EXPECT_FALSE(BuildSettings::Parse(doc.dump(), &error));
    EXPECT_NE(error.find("\"savePassphrase\""), std::string::npos);
    // Starts from a fresh copy, so that the wrongly typed apiKey is the only fault in the
    // document.
    doc = Example();
    doc["apiKey"] = 5;
    EXPECT_FALSE(BuildSettings::Parse(doc.dump(), &error));
    EXPECT_NE(error.find("\"apiKey\""), std::string::npos);
    EXPECT_FALSE(BuildSettings::Parse("{not json", &error));
    // The file cannot be opened, so this error comes from Load itself, with its setup hint, and
    // Parse is not reached.
    EXPECT_FALSE(BuildSettings::Load("/nonexistent/settings.json", &error));
    EXPECT_NE(error.find("scripts/setup"), std::string::npos);
}

TEST(BuildSettingsTest, TheExtraCaFileIsOptionalAndReachesTheWebRequests) {
    auto doc = Example();
    doc.erase("extraCaFile");
    std::string error;
    auto plain = BuildSettings::Parse(doc.dump(), &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->extraCaFile, "");
    doc["extraCaFile"] = 3;
    EXPECT_FALSE(BuildSettings::Parse(doc.dump(), &error));
    EXPECT_NE(error.find("\"extraCaFile\""), std::string::npos);
    doc["extraCaFile"] = "/etc/prizewheel/local-ca.pem";
    auto withCa = BuildSettings::Parse(doc.dump(), &error);
    ASSERT_TRUE(withCa) << error;
    BuildSettings::SetCurrent(*withCa);
    EXPECT_EQ(WebClient::ExtraCaFile(), "/etc/prizewheel/local-ca.pem");
    // The certificate path is process-wide, so setting plain settings again both proves that ""
    // replaces the old path and leaves none behind for later tests.
    BuildSettings::SetCurrent(*plain);
    EXPECT_EQ(WebClient::ExtraCaFile(), "");
}

}  // namespace
}  // namespace pw
