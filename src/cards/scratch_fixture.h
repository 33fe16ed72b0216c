#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/basic_scratch_card.h"
#include "cards/cards_fixture.h"
#include "cards/reward_generator.h"
#include "cards/scratch_area.h"
#include "host/screen_space.h"
#include "ui/sound_manager.h"

namespace pw::testing {

// The card screen with the reward generator and sound, where scratch surfaces are rubbed with
// a finger through the host's touch input.
class ScratchFixture : public CardsFixture {
  protected:
    static constexpr float kFingerSpeed = 1200;  // screen pixels per second
    static constexpr int kBrush = 64;

    // Every card pays 30 coins.
    static Config ScratchConfig() {
        Config config = CardsConfig();
        config.basicCardRewards.clear();
        for (int i = 0; i < 4; ++i) {
            RewardData row;
            row.item.nameId = "r" + std::to_string(i);
            row.item.rewards = {{Currency::Coin, 30}};
            row.chance = row.chanceB = row.publicChance = 25;
            config.basicCardRewards.push_back(row);
        }
        return config;
    }

    void StartScratching(Config config = ScratchConfig()) {
        StartCards([](SaveObject&) {}, std::move(config));
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        const auto overrides = dir_->path() / "NoSoundOverrides";
        std::filesystem::create_directories(overrides);
        sound_ = &loop()
                      .CreateObject("SoundManager")
                      .AddComponent<SoundManager>(SoundsData::Default(),
                                                  "file://" + overrides.string() + "/");
        ASSERT_TRUE(host().RunUntil([&] { return sound_->SoundsLoaded(); }, 5.0));
        host().RunFrames(2);
        host().ClearPlayedSounds();
    }

    // A card stack whose cards stay on and are played by scratching.
    BasicScratchCard& ScratchableTopCard() {
        container().cardTemplates = {[](HostObject& parent) -> BasicScratchCard& {
            return BuildBasicScratchCard(parent, true);
        }};
        container().ResetCards();
        EXPECT_TRUE(host().RunUntil(
            [&] { return !Stack().empty() && Stack()[0] != nullptr && Stack()[0]->unlocked(); },
            5));
        host().RunFrames(2);
        return *Stack()[0];
    }
    std::vector<BasicScratchCard*> Stack() {
        std::vector<BasicScratchCard*> out;
        for (const auto& ref : container().cards) {
            out.push_back(ref.get());
        }
        return out;
    }

    static ScratchArea& AreaOf(BasicScratchCard& card, const std::string& name) {
        HostObject* o = card.gameObject().Find("ScratchContainer/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<ScratchArea>();
    }
    static ScratchCard& SurfaceOf(ScratchArea& area) { return *area.manager->Card.get(); }
    static float Progress(ScratchArea& area) { return area.manager->Progress->GetProgress(); }
    static bool SurfaceOn(ScratchArea& area) {
        return SurfaceOf(area).gameObject().activeInHierarchy();
    }

    // The corners of an object's rectangle on the screen (nothing here is rotated).
    static Vec2 ScreenMin(const HostObject& o) {
        const ScreenRect r = ScreenRectOf(o);
        return r.toScreen.Apply(r.min);
    }
    static Vec2 ScreenMax(const HostObject& o) {
        const ScreenRect r = ScreenRectOf(o);
        return r.toScreen.Apply({r.min.x + r.size.x, r.min.y + r.size.y});
    }
    // A point given in the area's mask pixels, on the screen (areas lie at a scale of 1).
    static Vec2 OnScreen(ScratchArea& area, Vec2 mask) {
        const Vec2 min = ScreenMin(area.gameObject());
        return {min.x + mask.x, min.y + mask.y};
    }
    void Stroke(ScratchArea& area, Vec2 from, Vec2 to) {
        host().Stroke({OnScreen(area, from), OnScreen(area, to)}, kFingerSpeed);
    }
    // Rubs the whole area, rows close enough for the brush to leave nothing between them.
    void Rub(ScratchArea& area) {
        host().Stroke(
            ZigzagPath(ScreenMin(area.gameObject()), ScreenMax(area.gameObject()), kBrush * 0.75f),
            kFingerSpeed);
    }
    int Dings() const {
        return static_cast<int>(
            std::count_if(host_->playedSounds().begin(), host_->playedSounds().end(),
                          [](const HeadlessHost::PlayedSound& s) { return s.clip == "Ding"; }));
    }

    SoundManager* sound_ = nullptr;
};

}  // namespace pw::testing
