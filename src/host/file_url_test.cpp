/*
 * Runs LocalPathFromFileUrl over a table of addresses, each paired with the path it should give or
 * nullopt for a refusal. A new rule in the parser needs one more row here, not a new test body.
 */
#include "host/file_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pw {
namespace {

struct FileUrlCase {
    std::string address;
    std::optional<std::string> path;
};

class FileUrlTest : public ::testing::TestWithParam<FileUrlCase> {};

TEST_P(FileUrlTest, NamesALocalPathOrNothing) {
    EXPECT_EQ(LocalPathFromFileUrl(GetParam().address), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FileUrlTest,
    ::testing::Values(FileUrlCase{"file:///tmp/Coins.wav", "/tmp/Coins.wav"},
                      FileUrlCase{"FILE:///tmp/a.wav", "/tmp/a.wav"},
                      FileUrlCase{"file://localhost/tmp/a.wav", "/tmp/a.wav"},
                      FileUrlCase{"file:///C:/SoundOverrides/Coins.wav",
                                  "/C:/SoundOverrides/Coins.wav"},
                      FileUrlCase{"file:///tmp/my%20sounds/a%2Fb.wav", "/tmp/my sounds/a/b.wav"},
                      FileUrlCase{"file:///tmp/a.wav?x=1#top", "/tmp/a.wav"},
                      FileUrlCase{"file:///tmp/%E2%82%AC.wav", "/tmp/\xE2\x82\xAC.wav"},
                      // Not a local file: another scheme, a remote share, no path.
                      FileUrlCase{"https://example.com/a.wav", std::nullopt},
                      FileUrlCase{"file:/tmp/a.wav", std::nullopt},
                      FileUrlCase{"file://server/share/a.wav", std::nullopt},
                      FileUrlCase{"file://", std::nullopt},
                      FileUrlCase{"file://localhost", std::nullopt},
                      FileUrlCase{"/tmp/a.wav", std::nullopt},
                      // Bad escapes and NULs would name some other file.
                      FileUrlCase{"file:///tmp/a%2", std::nullopt},
                      FileUrlCase{"file:///tmp/a%zz.wav", std::nullopt},
                      FileUrlCase{"file:///tmp/a%00.wav", std::nullopt},
                      FileUrlCase{std::string("file:///tmp/a\0b.wav", 19), std::nullopt}));

}  // namespace
}  // namespace pw
