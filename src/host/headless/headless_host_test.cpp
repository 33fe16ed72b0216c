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

}  // namespace
}  // namespace pw
