/*
 * Plays effects, music and the scratch loop through audio players created as children of its own
 * object. OnCreated copies the designer's clips into a map, then a routine tries to replace each
 * one with an override file; until that pass ends, effects and scratching are refused and a music
 * start waits. The save's sound setting is read at each start request. Notifications that the
 * scratch area is covered stop the loop and block it until the area is free.
 */
#include "ui/sound_manager.h"

#include <memory>
#include <utility>

#include "core/global_callbacks.h"
#include "host/log.h"
#include "persistence/save_manager.h"

namespace pw {
namespace {

// Effects sit below the music and the scratch loop in the mix.
constexpr float kEffectVolumeScale = 0.7f;
constexpr float kScratchVolume = 1.5f;

}  // namespace

SoundManager::SoundManager(SoundsData soundsData, std::string overridePathBase)
    : soundsData_(std::move(soundsData)), overridePathBase_(std::move(overridePathBase)) {}

bool SoundManager::IsSoundOn() {
    if (!SaveManager::exists()) {
        return false;
    }
    return SaveManager::instance()->saveObject()->playerProfile.soundOn;
}

void SoundManager::OnCreated() {
    audioSourceSFXs_.reserve(nSources);
    for (int i = 0; i < nSources; ++i) {
        audioSourceSFXs_.emplace_back(&AddPlayer("AudioSourceSFX" + std::to_string(i)));
    }
    audioSourceMusic_ = &AddPlayer("AudioSourceMusic");
    audioSourceScratch_ = &AddPlayer("AudioSourceScratch");

    for (const SoundEntry& entry : soundsData_.list) {
        if (!entry.clip.empty()) {
            // A later entry for the same sound replaces an earlier one, while an entry without a
            // clip leaves the earlier one in place.
            sounds_[entry.name] = entry.clip;
        }
    }
    for (const auto& [type, clip] : sounds_) {
        soundVolumes_[type] = 1.0f;
    }
    StartRoutine(OverridePass());
}

AudioPlayer& SoundManager::AddPlayer(const std::string& name) {
    return loop().CreateObject(name, &gameObject()).AddComponent<AudioPlayer>();
}

// Any index is accepted, including the -1 of a refused PlaySound, so StopSound needs no check of
// its own.
AudioPlayer* SoundManager::audioSourceSFX(int index) const {
    if (index < 0 || index >= static_cast<int>(audioSourceSFXs_.size())) {
        return nullptr;
    }
    return audioSourceSFXs_[static_cast<std::size_t>(index)].get();
}

void SoundManager::OnEnable() {
    GlobalCallbacks::CoverScratchAreaDlg.Register(this, &SoundManager::OnCoverScratchArea);
}

// While disabled the manager hears no notification, so areaCovered_ keeps its last value.
void SoundManager::OnDisable() {
    GlobalCallbacks::CoverScratchAreaDlg.Unregister(this, &SoundManager::OnCoverScratchArea);
}

void SoundManager::OnCoverScratchArea(bool covered) {
    areaCovered_ = covered;
    if (covered) {
        StopScratchingSound();
    }
}

FrameRoutine SoundManager::OverridePass() {
    // Copying the keys first means no map iterator is held across the waits below.
    std::vector<SoundType> types;
    types.reserve(sounds_.size());
    for (const auto& [type, clip] : sounds_) {
        types.push_back(type);
    }
    HostPlatform& platform = loop().platform();
    for (SoundType type : types) {
        const std::string address = overridePathBase_ + SoundTypeName(type) + ".wav";
        const std::shared_ptr<const AudioClipRequest> request =
            platform.LoadAudioClipAsync(address);
        // The routine's own `request` keeps the object alive while the wait condition uses this
        // raw pointer.
        const AudioClipRequest* pending = request.get();
        co_await Until{[pending] { return pending->isDone; }};
        if (request->error.empty() && request->length > 0) {
            sounds_[type] = request->clip;
            Log::Info("SoundManager: " + SoundTypeName(type) + " plays the override " + address);
        }
    }
    // Effects and waiting music may start from here on. The scratch player is set up only after
    // this frame ends, so the flag alone does not mean that the loop is ready.
    soundsLoaded_ = true;
    co_await EndOfFrame{};
    if (AudioPlayer* scratch = audioSourceScratch_.get()) {
        const auto it = sounds_.find(SoundType::Scratching);
        scratch->clip = it != sounds_.end() ? it->second : std::string();
        scratch->looping = true;
        scratch->volume = kScratchVolume;
    }
}

int SoundManager::PlaySound(SoundType soundId, float pitch, float volume) {
    if (!soundsLoaded_ || !IsSoundOn()) {
        return -1;
    }
    const auto it = sounds_.find(soundId);
    if (it == sounds_.end()) {
        return -1;
    }
    // Steps before use, so the first effect goes to player 1; after player 62 the ring wraps to 0.
    iCurrentSource_ = iCurrentSource_ + 1 >= nSources ? 0 : iCurrentSource_ + 1;
    AudioPlayer* player = audioSourceSFX(iCurrentSource_);
    if (player == nullptr) {
        return -1;
    }
    // When the ring comes round, this player may still be busy with an old sound, which is cut off
    // here.
    player->Stop();
    player->pitch = pitch;
    player->volume = volume * kEffectVolumeScale;
    player->looping = false;
    player->clip = it->second;
    player->Play();
    return iCurrentSource_;
}

void SoundManager::StopSound(int iSource) {
    if (AudioPlayer* player = audioSourceSFX(iSource)) {
        player->Stop();
    }
}

void SoundManager::StopSFXSounds() {
    for (const auto& ref : audioSourceSFXs_) {
        if (AudioPlayer* player = ref.get()) {
            player->Stop();
        }
    }
}

bool SoundManager::musicStartPending() const {
    return loop().IsRoutineRunning(pendingMusic_);
}

void SoundManager::PlayMusic(SoundType musicTune) {
    if (!IsSoundOn()) {
        return;
    }
    // Without this, two starts could wait for the clips together and both would run once they are
    // ready.
    StopRoutine(pendingMusic_);
    pendingMusic_ = StartRoutine(StartMusic(musicTune));
}

FrameRoutine SoundManager::StartMusic(SoundType musicTune) {
    if (!soundsLoaded_) {
        co_await Until{[this] { return soundsLoaded_; }};
    }
    AudioPlayer* music = audioSourceMusic_.get();
    const auto it = sounds_.find(musicTune);
    if (music == nullptr || it == sounds_.end()) {
        Log::Warning("SoundManager: no clip for the music " + SoundTypeName(musicTune));
        co_return;
    }
    // Clips are compared, and only while one plays, so a stopped track starts again.
    if (music->isPlaying() && music->clip == it->second) {
        co_return;
    }
    music->Stop();
    music->clip = it->second;
    // The lookup by [] adds no entry: volumes were made for the same keys as the clips.
    music->volume = soundVolumes_[musicTune];
    music->looping = true;
    currentMusicTune_ = musicTune;
    music->Play();
}

void SoundManager::StopMusic() {
    // A start still waiting for the clips would otherwise bring the music back after this.
    StopRoutine(pendingMusic_);
    if (AudioPlayer* music = audioSourceMusic_.get()) {
        music->Stop();
    }
    currentMusicTune_ = SoundType::Invalid;
}

void SoundManager::PlayScratchingSound() {
    AudioPlayer* scratch = audioSourceScratch_.get();
    if (areaCovered_ || !canScratch_ || !soundsLoaded_ || scratch == nullptr ||
        scratch->clip.empty() || scratch->isPlaying() || !IsSoundOn()) {
        return;
    }
    scratch->Play();
    scratching_ = true;
}

void SoundManager::StopScratchingSound() {
    AudioPlayer* scratch = audioSourceScratch_.get();
    if (scratch != nullptr && scratch->isPlaying()) {
        scratch->Stop();
    }
    scratching_ = false;
}

}  // namespace pw
