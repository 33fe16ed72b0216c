#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/routine.h"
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

// A component that watches a flag from its Update, every frame or only while something else runs.
class FlagWatcher : public Component {
  public:
    bool* flag = nullptr;
    double seenAt = -1;
    int calls = 0;
    void Watch(bool* watched, double idleInterval) {
        flag = watched;
        SetIdleUpdateInterval(idleInterval);
        SetUpdateEnabled(true);
    }

  protected:
    void Update() override {
        ++calls;
        if (*flag && seenAt < 0) {
            seenAt = loop().realtimeSinceStartup();
        }
    }
};

class IdleUpdateTest : public testing::HostFixture {};

TEST_F(IdleUpdateTest, AWatchingUpdateLetsIdleFramesBeSkippedUpToItsInterval) {
    bool flag = false;
    auto& watcher = loop().CreateObject("Watcher").AddComponent<FlagWatcher>();
    watcher.Watch(&flag, 0.5);
    host().RunFrames(2);
    const auto framesBefore = host().framesRun();
    host().RunFor(6 * 3600);
    // Six hours at half-second steps, not at sixty frames a second.
    EXPECT_LE(host().framesRun() - framesBefore, 6u * 3600u * 2u + 2u);
    EXPECT_GE(watcher.calls, 6 * 3600 * 2);
    // A change made between runs is seen on the very next frame; one made while waiting, within
    // the interval.
    flag = true;
    const double at = loop().realtimeSinceStartup();
    host().RunFor(1);
    EXPECT_NEAR(watcher.seenAt, at, 0.05);
}

TEST_F(IdleUpdateTest, AnEveryFrameUpdateOrOtherWorkKeepsEveryFrame) {
    bool flag = false;
    auto& everyFrame = loop().CreateObject("EveryFrame").AddComponent<FlagWatcher>();
    everyFrame.Watch(&flag, 0);
    host().RunFrames(2);
    auto before = host().framesRun();
    host().RunFor(10);
    EXPECT_GE(host().framesRun() - before, 599u);

    // Beside a routine waiting a frame at a time, the watching one runs each frame too.
    everyFrame.SetUpdateEnabled(false);
    auto& watcher = loop().CreateObject("Watcher").AddComponent<FlagWatcher>();
    watcher.Watch(&flag, 0.5);
    host().RunFrames(2);
    const int callsBefore = watcher.calls;
    watcher.StartRoutine([]() -> FrameRoutine {
        for (int i = 0; i < 120; ++i) {
            co_await NextFrame{};
        }
    }());
    host().RunFor(2);
    EXPECT_GE(watcher.calls - callsBefore, 120);
}

}  // namespace
}  // namespace pw
