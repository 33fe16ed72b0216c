#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/service_singleton.h"
#include "host/widgets.h"
#include "ui/sound_type.h"
#include "ui/sounds_data.h"

namespace pw {

// Plays every sound of the game: short effects on a ring of players, one looping music track
// and the looping scratch noise. New sounds start only while the player's sound setting is on;
// switching it off leaves what already plays alone. Lives across scene changes.
class SoundManager : public ServiceSingleton<SoundManager> {
  public:
    static constexpr int nSources = 63;
    // Developer clips that replace the designer's ones when present ("Coins.wav").
    static inline const std::string override_path_base = "file:///C:/SoundOverrides/";

    // `overridePathBase` is where the override pass looks; tools and tests point it elsewhere.
    explicit SoundManager(SoundsData soundsData = SoundsData::Default(),
                          std::string overridePathBase = override_path_base);

    // Plays the sound once on the next player of the ring and returns that player's index, or
    // -1 when nothing plays (sound off, no clip, clips not ready yet).
    int PlaySound(SoundType soundId, float pitch, float volume);
    void StopSound(int iSource);
    void StopSFXSounds();

    // Starts the track as a loop once the clips are ready; the track that already plays goes on
    // undisturbed.
    void PlayMusic(SoundType musicTune);
    void StopMusic();

    void PlayScratchingSound();
    void StopScratchingSound();
    // Screens that sit over the scratch cards keep the scratch noise from starting.
    void NoLongerScratchingSound() { canScratch_ = false; }
    void CanStartScratchingSound() { canScratch_ = true; }

    // The override pass has finished and the clips are final.
    bool SoundsLoaded() const { return soundsLoaded_; }

    // The player's sound setting. Until the save is held the choice is unknown, and a player
    // who switched sound off should not hear the game start: no save, no sound.
    static bool IsSoundOn();

    const SoundsData& soundsData() const { return soundsData_; }
    const std::map<SoundType, std::string>& sounds() const { return sounds_; }
    const std::map<SoundType, float>& soundVolumes() const { return soundVolumes_; }
    int iCurrentSource() const { return iCurrentSource_; }
    SoundType currentMusicTune() const { return currentMusicTune_; }
    bool scratching() const { return scratching_; }
    bool canScratch() const { return canScratch_; }
    bool areaCovered() const { return areaCovered_; }
    bool musicStartPending() const;

    AudioPlayer* audioSourceSFX(int index) const;
    AudioPlayer* audioSourceMusic() const { return audioSourceMusic_.get(); }
    AudioPlayer* audioSourceScratch() const { return audioSourceScratch_.get(); }

  protected:
    void OnCreated() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine OverridePass();
    FrameRoutine StartMusic(SoundType musicTune);
    void OnCoverScratchArea(bool covered);
    AudioPlayer& AddPlayer(const std::string& name);

    SoundsData soundsData_;
    std::string overridePathBase_;
    std::vector<ComponentRef<AudioPlayer>> audioSourceSFXs_;
    ComponentRef<AudioPlayer> audioSourceMusic_;
    ComponentRef<AudioPlayer> audioSourceScratch_;
    std::map<SoundType, std::string> sounds_;
    std::map<SoundType, float> soundVolumes_;
    int iCurrentSource_ = 0;
    SoundType currentMusicTune_ = SoundType::Invalid;
    RoutineId pendingMusic_;
    bool soundsLoaded_ = false;
    bool scratching_ = false;
    bool canScratch_ = true;
    bool areaCovered_ = false;
};

}  // namespace pw
