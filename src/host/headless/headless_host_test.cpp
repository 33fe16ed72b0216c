#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "testing/host_fixture.h"

namespace pw {
namespace {

class HeadlessAudioClipTest : public testing::HostFixture {
  protected:
    std::string FileAddress(const std::string& name) {
        return "file://" + (dir_->path() / name).string();
    }
    std::shared_ptr<const AudioClipRequest> LoadAndWait(const std::string& address) {
        auto request = host().LoadAudioClipAsync(address);
        EXPECT_FALSE(request->isDone);  // the caller is never held up
        EXPECT_TRUE(host().RunUntil([&] { return request->isDone; }, 1.0));
        return request;
    }
};

TEST_F(HeadlessAudioClipTest, AnExistingFileGivesAClipNamedByItsAddress) {
    std::ofstream(dir_->path() / "Coins.wav") << "RIFF";
    const auto address = FileAddress("Coins.wav");
    host().SetClipLength(address, 2.5);
    const auto request = LoadAndWait(address);
    EXPECT_EQ(request->error, "");
    EXPECT_EQ(request->clip, address);
    EXPECT_DOUBLE_EQ(request->length, 2.5);
}

TEST_F(HeadlessAudioClipTest, AnythingButAReadableLocalFileFails) {
    std::filesystem::create_directories(dir_->path() / "folder.wav");
    for (const std::string& address :
         {FileAddress("missing.wav"), FileAddress("folder.wav"),
          std::string("https://example.com/Coins.wav"), std::string("Coins")}) {
        SCOPED_TRACE(address);
        const auto request = LoadAndWait(address);
        EXPECT_NE(request->error, "");
        EXPECT_EQ(request->clip, "");
        EXPECT_EQ(request->length, 0);
    }
}

TEST_F(HeadlessAudioClipTest, TheRecordOfPlayedSoundsStaysBoundedAndKeepsTheNewest) {
    // Two and a half records' worth, as hours of play give.
    const std::size_t played = HeadlessHost::kMaxPlayedKept * 5 / 2;
    for (std::size_t i = 0; i < played; ++i) {
        host().OnAudioPlayed("clip" + std::to_string(i), 1, 1, false);
        ASSERT_LE(host().playedSounds().size(), HeadlessHost::kMaxPlayedKept);
    }
    const auto& kept = host().playedSounds();
    ASSERT_GE(kept.size(), HeadlessHost::kMaxPlayedKept / 2);
    EXPECT_EQ(kept.back().clip, "clip" + std::to_string(played - 1));
    // Oldest first, without a gap.
    const std::size_t first = played - kept.size();
    for (std::size_t i = 0; i < kept.size(); i += 997) {
        EXPECT_EQ(kept[i].clip, "clip" + std::to_string(first + i));
    }
}

}  // namespace
}  // namespace pw
