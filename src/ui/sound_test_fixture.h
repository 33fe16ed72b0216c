#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/core_fixture.h"
#include "persistence/save_manager.h"
#include "ui/sound_manager.h"

namespace pw::testing {

// A headless host with a held save (sound on) and a sound manager whose override folder is a
// fresh temporary one.
class SoundFixture : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        overrides_ = dir_->path() / "SoundOverrides";
        std::filesystem::create_directories(overrides_);
    }

    void HoldSave() {
        auto& save = loop().CreateObject("SaveManager").AddComponent<SaveManager>();
        save.LoadSaveFromServer(SaveObject::CreateNew());
    }
    static void SetSoundOn(bool on) {
        SaveManager::instance()->saveObject()->playerProfile.soundOn = on;
    }

    std::string OverrideBase() const { return "file://" + overrides_.string() + "/"; }
    // Puts a clip file in the override folder and returns the address the manager asks for.
    std::string AddOverride(const std::string& name, double seconds) {
        std::ofstream(overrides_ / (name + ".wav")) << "RIFF";
        const std::string address = OverrideBase() + name + ".wav";
        host().SetClipLength(address, seconds);
        return address;
    }

    SoundManager& CreateManager(SoundsData data = SoundsData::Default()) {
        return loop()
            .CreateObject("SoundManager")
            .AddComponent<SoundManager>(std::move(data), OverrideBase());
    }
    // Runs the override pass to its end, and the frame that sets up the scratch player.
    SoundManager& CreateLoadedManager(SoundsData data = SoundsData::Default()) {
        SoundManager& manager = CreateManager(std::move(data));
        EXPECT_TRUE(host().RunUntil([&] { return manager.SoundsLoaded(); }, 5.0));
        host().RunFrames(1);
        return manager;
    }

    std::vector<std::string> PlayedClips() const {
        std::vector<std::string> clips;
        for (const auto& played : host_->playedSounds()) {
            clips.push_back(played.clip);
        }
        return clips;
    }

    std::filesystem::path overrides_;
};

}  // namespace pw::testing
