/*
 * Checks the sound manager on a headless host by reading the host's log of started sounds and the
 * state of the audio players. Tests build the manager either unloaded, to look at the time before
 * the override pass ends, or loaded, with one more frame run so that the scratch player is set up.
 * Returned ring indices serve as evidence too: the first effect that plays gets 1, so a 1 after
 * refused calls shows that the ring did not move.
 */
#include "ui/sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_callbacks.h"
#include "ui/sound_test_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The save has to be held before a test asks for sound, because without one IsSoundOn answers
// false.
class SoundManagerTest : public testing::SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        HoldSave();
    }
};

TEST_F(SoundManagerTest, PlayersAreNamedChildrenAndTheScratchLoopIsReadyAfterLoading) {
    SoundManager& sound = CreateLoadedManager();
    HostObject& root = sound.gameObject();
    // 63 effect players plus one for music and one for scratching make 65 children.
    ASSERT_THAT(root.children(), SizeIs(SoundManager::nSources + 2));
    for (int i = 0; i < SoundManager::nSources; ++i) {
        HostObject* child = root.Find("AudioSourceSFX" + std::to_string(i));
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->GetComponent<AudioPlayer>(), sound.audioSourceSFX(i));
    }
    ASSERT_NE(root.Find("AudioSourceMusic"), nullptr);
    EXPECT_EQ(root.Find("AudioSourceMusic")->GetComponent<AudioPlayer>(), sound.audioSourceMusic());
    ASSERT_NE(root.Find("AudioSourceScratch"), nullptr);
    AudioPlayer* scratch = root.Find("AudioSourceScratch")->GetComponent<AudioPlayer>();
    ASSERT_EQ(scratch, sound.audioSourceScratch());
    // The scratch clip is set after the end of the frame in which loading finished, which the
    // loaded helper waits for.
    EXPECT_EQ(scratch->clip, "Scratching");
    EXPECT_TRUE(scratch->looping);
    EXPECT_FLOAT_EQ(scratch->volume, 1.5f);
    EXPECT_EQ(sound.soundVolumes().at(SoundType::Coins), 1.0f);
    EXPECT_EQ(sound.currentMusicTune(), SoundType::Invalid);
}

TEST_F(SoundManagerTest, NothingPlaysBeforeTheOverridePassHasFinished) {
    SoundManager& sound = CreateManager();
    EXPECT_FALSE(sound.SoundsLoaded());
    // The save is held and sound is on, so the refusal comes from the unfinished pass alone.
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), -1);
    sound.PlayScratchingSound();
    host().RunFrames(3);  // the pass asks for one clip after another
    // Guards the premise: had the pass ended within three frames, the refusal below would not be
    // tested.
    ASSERT_FALSE(sound.SoundsLoaded());
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), -1);
    EXPECT_THAT(host().playedSounds(), IsEmpty());
    EXPECT_EQ(sound.iCurrentSource(), 0);  // a refused sound does not move the ring

    ASSERT_TRUE(host().RunUntil([&] { return sound.SoundsLoaded(); }, 5.0));
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), 1);
}

TEST_F(SoundManagerTest, OverridesReplaceOnlyClipsThatExistWithALength) {
    const std::string coins = AddOverride("Coins", 0.8);
    AddOverride("Ding", 0);  // an empty clip is no replacement
    const std::string scratching = AddOverride("Scratching", 3);
    // The path exists but cannot be read as a clip, so existence alone must not count as an
    // override.
    std::filesystem::create_directories(overrides_ / "Victory.wav");  // not a file
    SoundManager& sound = CreateLoadedManager();

    EXPECT_EQ(sound.sounds().at(SoundType::Coins), coins);
    EXPECT_EQ(sound.sounds().at(SoundType::Ding), "Ding");
    EXPECT_EQ(sound.sounds().at(SoundType::Victory), "Victory");
    EXPECT_EQ(sound.sounds().at(SoundType::Purchase), "Purchase");
    // The scratch player reads the map after the pass, so it gets the override as well.
    EXPECT_EQ(sound.audioSourceScratch()->clip, scratching);
    sound.PlaySound(SoundType::Coins, 1, 1);
    sound.PlaySound(SoundType::Ding, 1, 1);
    EXPECT_THAT(PlayedClips(), ElementsAre(coins, "Ding"));
}

TEST_F(SoundManagerTest, WithoutOverrideFilesTheDesignersClipsStay) {
    // Leaves out the fixture's helper so that the constructor's default arguments are used instead
    // of the temporary folder.
    SoundManager& sound = loop().CreateObject("SoundManager").AddComponent<SoundManager>();
    EXPECT_EQ(SoundManager::override_path_base, "file:///C:/SoundOverrides/");
    ASSERT_TRUE(host().RunUntil([&] { return sound.SoundsLoaded(); }, 5.0));
    EXPECT_EQ(sound.sounds().at(SoundType::Coins), "Coins");  // nothing there on this machine
}

TEST_F(SoundManagerTest, SoundsWithoutAClipPlayNothing) {
    SoundsData data;
    // Coins comes twice, Ding has an empty clip, and Victory is not listed at all.
    data.list = {{SoundType::Coins, "coins_old"},
                 {SoundType::Ding, ""},
                 {SoundType::Coins, "coins_new"},
                 {SoundType::Scratching, "scratch"}};
    SoundManager& sound = CreateLoadedManager(data);
    for (SoundType type : {SoundType::Ding, SoundType::Victory, SoundType::Invalid}) {
        EXPECT_EQ(sound.PlaySound(type, 1, 1), -1) << SoundTypeName(type);
    }
    // Index 1 shows that the three refusals before it left the ring alone.
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), 1);
    EXPECT_THAT(PlayedClips(), ElementsAre("coins_new"));  // the later entry wins
    // Volumes are made from the clips that were kept, so a sound without a clip has no volume
    // either.
    EXPECT_EQ(sound.soundVolumes().count(SoundType::Ding), 0u);
}

TEST_F(SoundManagerTest, EffectsGoRoundTheRingAndTheSixtyThirdLaterOneCutsTheFirstOff) {
    SoundManager& sound = CreateLoadedManager();
    // A minute is long enough for the early sounds to be still playing when the ring comes round.
    host().SetClipLength("Victory", 60);
    host().SetClipLength("Coins", 60);

    EXPECT_EQ(sound.PlaySound(SoundType::Victory, 1.5f, 0.3f), 1);
    const auto& first = host().playedSounds().front();
    EXPECT_EQ(first.clip, "Victory");
    EXPECT_FLOAT_EQ(first.pitch, 1.5f);
    EXPECT_FLOAT_EQ(first.volume, 0.3f * 0.7f);
    EXPECT_FALSE(first.loop);

    std::vector<int> indices;
    // From 1, these 62 calls take players 2 to 62, which is 61 of them, and the last wraps to 0.
    // So indices[60] is 62 and all 63 players are now in use.
    for (int i = 0; i < 62; ++i) {
        indices.push_back(sound.PlaySound(SoundType::Coins, 1, 1));
    }
    EXPECT_EQ(indices.front(), 2);
    EXPECT_EQ(indices[60], 62);
    EXPECT_EQ(indices.back(), 0);  // wrapped
    host().RunFrames(1);
    EXPECT_TRUE(sound.audioSourceSFX(1)->isPlaying());
    EXPECT_EQ(sound.audioSourceSFX(1)->clip, "Victory");

    // The next step leads back to player 1, whose Victory is still running and gets replaced.
    EXPECT_EQ(sound.PlaySound(SoundType::Ding, 1, 1), 1);
    EXPECT_EQ(sound.audioSourceSFX(1)->clip, "Ding");
    // 1 Victory, 62 Coins and 1 Ding; the cut-off sound stays in the log.
    EXPECT_THAT(host().playedSounds(), SizeIs(64));
}

TEST_F(SoundManagerTest, StoppingEffects) {
    SoundManager& sound = CreateLoadedManager();
    host().SetClipLength("Coins", 60);
    const int a = sound.PlaySound(SoundType::Coins, 1, 1);
    const int b = sound.PlaySound(SoundType::Coins, 1, 1);
    // The valid range is 0 to 62, so -1 and 63 lie just outside; both must be ignored without
    // touching a player.
    for (int outside : {-1, SoundManager::nSources}) {
        sound.StopSound(outside);
    }
    EXPECT_TRUE(sound.audioSourceSFX(a)->isPlaying());
    sound.StopSound(a);
    EXPECT_FALSE(sound.audioSourceSFX(a)->isPlaying());
    EXPECT_TRUE(sound.audioSourceSFX(b)->isPlaying());
    sound.StopSFXSounds();
    EXPECT_FALSE(sound.audioSourceSFX(b)->isPlaying());
}

TEST_F(SoundManagerTest, MusicWaitsForTheClipsAndTheSameTrackIsNotRestarted) {
    SoundManager& sound = CreateManager();
    sound.PlayMusic(SoundType::Victory);
    sound.PlayMusic(SoundType::Intro);  // replaces the start still waiting
    EXPECT_TRUE(sound.musicStartPending());
    EXPECT_THAT(host().playedSounds(), IsEmpty());

    ASSERT_TRUE(host().RunUntil([&] { return !sound.musicStartPending(); }, 5.0));
    ASSERT_THAT(host().playedSounds(), SizeIs(1));
    const auto& started = host().playedSounds().front();
    EXPECT_EQ(started.clip, "Intro");
    EXPECT_TRUE(started.loop);
    // Music uses its own volume entry, 1.0, without the 0.7 scale that effects get.
    EXPECT_FLOAT_EQ(started.volume, 1.0f);
    EXPECT_EQ(sound.currentMusicTune(), SoundType::Intro);

    // Each call starts a new routine that ends early, because the same clip already plays.
    sound.PlayMusic(SoundType::Intro);
    host().RunFrames(2);
    sound.PlayMusic(SoundType::Intro);
    host().RunFrames(2);
    EXPECT_THAT(host().playedSounds(), SizeIs(1));
    EXPECT_TRUE(sound.audioSourceMusic()->isPlaying());

    // With the clips loaded the start routine never waits, so the change shows without running a
    // frame.
    sound.PlayMusic(SoundType::SpinningWheel1);
    EXPECT_EQ(sound.currentMusicTune(), SoundType::SpinningWheel1);
    EXPECT_EQ(PlayedClips().back(), "SpinningWheel1");

    sound.StopMusic();
    EXPECT_FALSE(sound.audioSourceMusic()->isPlaying());
    EXPECT_EQ(sound.currentMusicTune(), SoundType::Invalid);
    sound.PlayMusic(SoundType::SpinningWheel1);  // stopped: the same track starts again
    EXPECT_TRUE(sound.audioSourceMusic()->isPlaying());
}

TEST_F(SoundManagerTest, StoppingTheMusicCancelsAStartStillWaiting) {
    SoundManager& sound = CreateManager();
    sound.PlayMusic(SoundType::Intro);
    sound.StopMusic();
    // Loading must finish and a few frames pass, since that is when a start that survived
    // StopMusic would play.
    ASSERT_TRUE(host().RunUntil([&] { return sound.SoundsLoaded(); }, 5.0));
    host().RunFrames(2);
    EXPECT_THAT(host().playedSounds(), IsEmpty());
    EXPECT_FALSE(sound.musicStartPending());
}

TEST_F(SoundManagerTest, SoundOffBlocksNewSoundsButLeavesTheMusicPlaying) {
    SoundManager& sound = CreateLoadedManager();
    sound.PlayMusic(SoundType::Intro);
    ASSERT_TRUE(sound.audioSourceMusic()->isPlaying());
    // Emptying the log means that the check below sees only what happens after the switch.
    host().ClearPlayedSounds();

    SetSoundOn(false);
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), -1);
    // PlayMusic returns before it touches the player or the tune, so Intro stays in both.
    sound.PlayMusic(SoundType::Victory);
    sound.PlayScratchingSound();
    host().RunFrames(2);
    EXPECT_THAT(host().playedSounds(), IsEmpty());
    EXPECT_FALSE(sound.scratching());
    EXPECT_TRUE(sound.audioSourceMusic()->isPlaying());
    EXPECT_EQ(sound.audioSourceMusic()->clip, "Intro");
    EXPECT_EQ(sound.currentMusicTune(), SoundType::Intro);

    SetSoundOn(true);
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), 1);
}

// No save manager holds a save yet, as during the first frames of a start.
class SoundManagerWithoutSaveTest : public testing::SoundFixture {};

TEST_F(SoundManagerWithoutSaveTest, StaysSilentUntilThePlayersSettingIsKnown) {
    SoundManager& sound = CreateLoadedManager();
    EXPECT_FALSE(SoundManager::IsSoundOn());
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), -1);
    sound.PlayMusic(SoundType::Intro);
    sound.PlayScratchingSound();
    host().RunFrames(1);
    EXPECT_THAT(host().playedSounds(), IsEmpty());
    // The setting is read on every call, so the same manager plays as soon as a save is held.
    HoldSave();
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), 1);
}

TEST_F(SoundManagerTest, TheScratchLoopStartsOnceAndOnlyWhenAllowed) {
    SoundManager& sound = CreateLoadedManager();
    // Two calls in one frame and one in the next must give a single start, as a playing loop is
    // left alone.
    sound.PlayScratchingSound();
    sound.PlayScratchingSound();
    host().RunFrames(1);
    sound.PlayScratchingSound();
    ASSERT_THAT(host().playedSounds(), SizeIs(1));
    EXPECT_EQ(host().playedSounds()[0].clip, "Scratching");
    EXPECT_TRUE(host().playedSounds()[0].loop);
    EXPECT_FLOAT_EQ(host().playedSounds()[0].volume, 1.5f);
    EXPECT_TRUE(sound.scratching());

    sound.StopScratchingSound();
    EXPECT_FALSE(sound.audioSourceScratch()->isPlaying());
    EXPECT_FALSE(sound.scratching());

    sound.NoLongerScratchingSound();
    sound.PlayScratchingSound();
    EXPECT_FALSE(sound.scratching());
    sound.CanStartScratchingSound();
    sound.PlayScratchingSound();
    EXPECT_TRUE(sound.scratching());
    // One start at the beginning and one after permission returned; the forbidden call adds none.
    EXPECT_THAT(host().playedSounds(), SizeIs(2));
}

TEST_F(SoundManagerTest, CoveringStopsTheScratchLoopAndUncoveringDoesNotRestartIt) {
    SoundManager& sound = CreateLoadedManager();
    sound.PlayScratchingSound();
    ASSERT_TRUE(sound.audioSourceScratch()->isPlaying());

    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    EXPECT_TRUE(sound.areaCovered());
    EXPECT_FALSE(sound.audioSourceScratch()->isPlaying());
    EXPECT_FALSE(sound.scratching());
    sound.PlayScratchingSound();
    EXPECT_FALSE(sound.audioSourceScratch()->isPlaying());

    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(false);
    host().RunFrames(2);
    EXPECT_FALSE(sound.areaCovered());
    EXPECT_FALSE(sound.audioSourceScratch()->isPlaying());
    EXPECT_THAT(host().playedSounds(), SizeIs(1));
    // Uncovering only lifts the block, so the loop needs a fresh call.
    sound.PlayScratchingSound();
    EXPECT_TRUE(sound.audioSourceScratch()->isPlaying());
}

TEST_F(SoundManagerTest, ListensToCoveringOnlyWhileEnabled) {
    SoundManager& sound = CreateLoadedManager();
    EXPECT_THAT(GlobalCallbacks::CoverScratchAreaDlg.delegateCallback, SizeIs(1));
    sound.SetEnabled(false);
    EXPECT_THAT(GlobalCallbacks::CoverScratchAreaDlg.delegateCallback, IsEmpty());
    // Nobody listens now, so the flag must stay as it was.
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    EXPECT_FALSE(sound.areaCovered());
    sound.SetEnabled(true);
    // Enabling again must leave exactly one registration, or each notification would arrive twice.
    EXPECT_THAT(GlobalCallbacks::CoverScratchAreaDlg.delegateCallback, SizeIs(1));
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    EXPECT_TRUE(sound.areaCovered());
}

TEST_F(SoundManagerTest, SurvivesASceneChangeWithItsPlayers) {
    loop().RegisterScene(1, [](FrameLoop& l) { l.CreateObject("MainMenu"); });
    SoundManager& sound = CreateLoadedManager();
    sound.PlayMusic(SoundType::Intro);
    loop().LoadScene(1);
    host().RunFrames(2);
    ASSERT_EQ(SoundManager::instance(), &sound);
    // 62 is the last effect player, still found under the manager's object.
    EXPECT_NE(loop().Find("SoundManager/AudioSourceSFX62"), nullptr);
    EXPECT_TRUE(sound.audioSourceMusic()->isPlaying());
    EXPECT_EQ(sound.PlaySound(SoundType::Coins, 1, 1), 1);
}

}  // namespace
}  // namespace pw
