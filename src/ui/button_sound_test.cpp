/*
 * Checks that the click sound follows the component's enabled state: clicks go through the
 * simulated host, and the clips it recorded are compared in order. Each test starts with a loaded
 * sound manager, since a click without one plays nothing.
 */
#include "ui/button_sound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/log.h"
#include "ui/sound_test_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

class ButtonSoundTest : public testing::SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        HoldSave();
        CreateLoadedManager();
    }
};

TEST_F(ButtonSoundTest, AClickPlaysTheSoundBesideTheButtonsOwnHandler) {
    HostObject& panel = loop().CreateObject("Settings");
    HostObject& close = loop().CreateObject("Close", &panel);
    auto& button = close.AddComponent<Button>();
    int handled = 0;
    button.onClick.AddListener([&] { ++handled; });
    auto& sound = panel.AddComponent<ButtonSound>();
    // Set after the component was enabled, which works because the type is read at each click.
    sound.soundType = SoundType::CloseClick;

    host().Click(close);
    host().RunFrames(1);
    EXPECT_EQ(handled, 1);
    ASSERT_THAT(PlayedClips(), ElementsAre("CloseClick"));
    EXPECT_FLOAT_EQ(host().playedSounds()[0].pitch, 1.0f);
    // The component asks for volume 1, so the 0.7 is applied on the way through the sound manager.
    EXPECT_FLOAT_EQ(host().playedSounds()[0].volume, 0.7f);

    sound.SetEnabled(false);
    host().Click(close);
    host().RunFrames(1);
    EXPECT_EQ(handled, 2);
    // The list still holds just the first click's clip, so the second click added none.
    EXPECT_THAT(PlayedClips(), ElementsAre("CloseClick"));

    sound.SetEnabled(true);  // one listener again, not two
    host().Click(close);
    host().RunFrames(1);
    EXPECT_EQ(handled, 3);
    EXPECT_THAT(PlayedClips(), ElementsAre("CloseClick", "CloseClick"));
}

TEST_F(ButtonSoundTest, PositiveClickUnlessTold) {
    HostObject& spin = loop().CreateObject("Spin");
    spin.AddComponent<Button>();
    spin.AddComponent<ButtonSound>();
    host().Click(spin);
    host().RunFrames(1);
    EXPECT_THAT(PlayedClips(), ElementsAre("PositiveClick"));
}

TEST_F(ButtonSoundTest, WithoutAButtonItSaysSo) {
    HostObject& title = loop().CreateObject("Title");
    // Adding the component enables it at once, so the warning is already logged on the next line.
    auto& sound = title.AddComponent<ButtonSound>();
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "ButtonSound: no button under Title"));
    sound.SetEnabled(false);
}

TEST_F(ButtonSoundTest, ARebuiltButtonGetsTheSoundWhenEnabledAgain) {
    HostObject& panel = loop().CreateObject("Shop");
    HostObject& oldBuy = loop().CreateObject("Buy", &panel);
    oldBuy.AddComponent<Button>();
    auto& sound = panel.AddComponent<ButtonSound>();
    oldBuy.Destroy();
    host().RunFrames(1);  // the old button is released
    HostObject& buy = loop().CreateObject("Buy", &panel);
    buy.AddComponent<Button>();

    // The search for a button runs in OnEnable, so the new one is found only after this toggle.
    sound.SetEnabled(false);
    sound.SetEnabled(true);
    host().Click(buy);
    host().RunFrames(1);
    EXPECT_THAT(PlayedClips(), ElementsAre("PositiveClick"));
}

}  // namespace
}  // namespace pw
