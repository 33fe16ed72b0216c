/*
 * Checks when and how often the component plays by stepping a headless host and reading its log of
 * started sounds. A loaded manager is in place first, so that silence comes from the component's
 * timing and not from clips still loading.
 */
#include "ui/sound_on_enter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "ui/sound_test_fixture.h"

namespace pw {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class SoundOnEnterTest : public testing::SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        HoldSave();
        CreateLoadedManager();
    }
    void Enter(float delay) {
        auto& enter = loop().CreateObject("Popup").AddComponent<SoundOnEnter>();
        // The fields are set in time, because Start runs only in the next frame.
        enter.soundType = SoundType::Victory;
        enter.delay = delay;
    }
};

struct DelayCase {
    float delay;
    double silentFor;  // seconds after the start frame in which nothing plays yet
};

class SoundOnEnterDelayTest : public SoundOnEnterTest,
                              public ::testing::WithParamInterface<DelayCase> {};

TEST_P(SoundOnEnterDelayTest, PlaysOnceAfterTheStartFrameAndItsDelay) {
    Enter(GetParam().delay);
    host().RunFrames(1);  // Start, and the end of that frame
    if (GetParam().silentFor > 0) {
        EXPECT_THAT(host().playedSounds(), IsEmpty());
        // With a 0.5 delay, 0.45 seconds pass in silence, and 0.1 more brings the time to 0.55.
        host().RunFor(GetParam().silentFor);
        EXPECT_THAT(host().playedSounds(), IsEmpty());
        host().RunFor(0.1);
    }
    ASSERT_THAT(host().playedSounds(), SizeIs(1));
    const auto& played = host().playedSounds()[0];
    EXPECT_EQ(played.clip, "Victory");
    EXPECT_FLOAT_EQ(played.pitch, 1.0f);
    EXPECT_FLOAT_EQ(played.volume, 0.7f);
    host().RunFor(2);
    EXPECT_THAT(host().playedSounds(), SizeIs(1));
}

// A negative delay takes the same path as 0, with no wait beyond the frame's end.
INSTANTIATE_TEST_SUITE_P(Delays, SoundOnEnterDelayTest,
                         ::testing::Values(DelayCase{0, 0}, DelayCase{-1, 0},
                                           DelayCase{0.5f, 0.45}));

// Notes during each frame's updates how many sounds have played so far.
class PlayedCountProbe : public Component {
  public:
    const HeadlessHost* host = nullptr;
    std::vector<std::size_t> seen;
    void Update() override { seen.push_back(host->playedSounds().size()); }
};

TEST_F(SoundOnEnterTest, WaitsForTheEndOfTheStartFrame) {
    auto& probe = loop().CreateObject("Probe").AddComponent<PlayedCountProbe>();
    probe.host = &host();
    Enter(0);
    host().RunFrames(2);
    // The first frame's update sees no sound and the second sees one, so it played between the
    // two.
    EXPECT_EQ(probe.seen, (std::vector<std::size_t>{0, 1}));
}

TEST_F(SoundOnEnterTest, TheDelayIsGameTime) {
    // At half speed 0.5 seconds of game time last 1 second: silent at 0.9, played by 1.1.
    loop().SetTimeScale(0.5f);
    Enter(0.5f);
    host().RunFrames(1);
    host().RunFor(0.9);
    EXPECT_THAT(host().playedSounds(), IsEmpty());
    host().RunFor(0.2);
    EXPECT_THAT(host().playedSounds(), SizeIs(1));
}

}  // namespace
}  // namespace pw
