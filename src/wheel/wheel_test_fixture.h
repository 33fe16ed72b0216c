#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/reward_generator.h"
#include "core/global_callbacks.h"
#include "persistence/feature_save_fixture.h"
#include "testing/service_fakes.h"
#include "ui/canvas.h"
#include "ui/sound_manager.h"
#include "wheel/spinning_wheel.h"
#include "wheel/wheel_screen.h"

namespace pw::testing {

// Item rewards that tell every row of every tier apart: tier t, row i pays 1000 t + 10 i + 10
// coins; every fourth row adds t + 1 vouchers.
inline std::vector<CurrencyValue> RowRewards(int tier, int row) {
    std::vector<CurrencyValue> rewards{{Currency::Coin, 1000.0 * tier + 10.0 * row + 10}};
    if (row % 4 == 3) {
        rewards.emplace_back(Currency::Voucher, tier + 1.0);
    }
    return rewards;
}

// The card table of `tiers` full slices with even weights; `forced`, when given, makes that row
// of every slice the only one that can be drawn.
inline Config WheelConfig(int tiers = 3, int forced = -1, std::int32_t cards = 20) {
    Config config;
    config.general.maxAvailableCards = cards;
    config.general.cardRefreshTimerInSeconds = 3600;
    for (int t = 0; t < tiers; ++t) {
        for (int i = 0; i < RewardGenerator::prizesPerTier; ++i) {
            RewardData row;
            row.item.nameId = "t" + std::to_string(t) + "r" + std::to_string(i);
            row.item.rewards = RowRewards(t, i);
            row.tierId = t;
            const float weight = forced < 0 ? 100.0f / 16 : (i == forced ? 100.0f : 0.0f);
            row.chance = weight;
            row.chanceB = weight;
            row.publicChance = weight;
            config.basicCardRewards.push_back(row);
        }
    }
    return config;
}

// What the card container does with a play, cut down to what the wheel relies on: it spends
// a card, and once the victory popup would have confirmed itself it announces the next card
// (or the end of the allowance) and lets auto-spin go on.
class CardFlowStandIn : public Component {
  public:
    std::vector<FeaturePlayedResult> plays;
    std::vector<double> playedAt;  // game time of each play
    bool moveOn = true;
    double confirmDelay = 2;

  protected:
    void OnEnable() override {
        GlobalCallbacks::BasicCardPlayedDlg.Register(this, &CardFlowStandIn::OnCardPlayed);
    }
    void OnDisable() override {
        GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &CardFlowStandIn::OnCardPlayed);
    }

  private:
    void OnCardPlayed(const FeaturePlayedResult& result) {
        plays.push_back(result);
        playedAt.push_back(loop().time());
        BasicCardSaveManager::instance()->AddAvailable(-1);
        BasicCardSaveManager::instance()->AddPlayed(1);
        if (moveOn) {
            StartRoutine(Transition(confirmDelay));
        }
    }
    FrameRoutine Transition(double delay) {
        co_await Seconds{delay};
        co_await EndOfFrame{};
        if (BasicCardSaveManager::instance()->GetAvailable() <= 0) {
            GlobalCallbacks::OutOfCardsDlg.NotifyAction();
        } else {
            GlobalCallbacks::OnShowLuckyWheel.NotifyAction();
        }
        if (SpinningWheel* wheel = SpinningWheel::instance()) {
            wheel->TryAutoSpin();
        }
    }
};

// The services the wheel draws and counts through, a loaded sound manager and the wheel
// screen under a canvas.
class WheelFixture : public FeatureSaveFixture {
  protected:
    void SetUp() override {
        FeatureSaveFixture::SetUp();
        SpinningWheel::isWheelSpinning = false;
        SpinningWheel::SetIsAutoSpin(false);
    }
    void TearDown() override {
        FeatureSaveFixture::TearDown();
        SpinningWheel::isWheelSpinning = false;
        SpinningWheel::SetIsAutoSpin(false);
    }

    // Everything up to the screen: configuration, save, feature records, generator, sound.
    void StartServices(Config config = WheelConfig(), int tier = 0) {
        SaveObject save = SaveObject::CreateNew();
        save.basic.tier = tier;
        LoadAll(std::move(save), std::move(config));
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        const std::filesystem::path overrides = dir_->path() / "NoSoundOverrides";
        std::filesystem::create_directories(overrides);
        SoundManager& sound = loop()
                                  .CreateObject("SoundManager")
                                  .AddComponent<SoundManager>(SoundsData::Default(),
                                                              "file://" + overrides.string() + "/");
        ASSERT_TRUE(host().RunUntil([&] { return sound.SoundsLoaded(); }, 5.0));
        host().RunFrames(2);
        host().ClearPlayedSounds();
    }

    WheelScreen& BuildScreen(WheelLayout layout = {}) {
        canvas_ = &loop().CreateObject("Canvas");
        canvas_->AddComponent<Canvas>();
        screen_ = BuildWheelScreen(loop(), *canvas_, layout);
        flow_ = &canvas_->AddComponent<CardFlowStandIn>();
        // Start, the cell arrangement (one cell a frame) and the pop-in of the cells.
        host().RunFor(1.0);
        return screen_;
    }
    void Start(Config config = WheelConfig(), int tier = 0, WheelLayout layout = {}) {
        StartServices(std::move(config), tier);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        BuildScreen(layout);
    }

    LuckySpinningWheel& Wheel() { return *screen_.wheel; }
    CardFlowStandIn& Flow() { return *flow_; }
    HostObject& SpinButton() { return screen_.spinButton->gameObject(); }
    const std::string& ButtonText() { return screen_.spinButtonText->text; }

    void Press() {
        host().PointerDown(SpinButton());
        host().RunFrames(1);
    }
    void Release() {
        host().PointerUp(SpinButton());
        host().RunFrames(1);
    }
    void Tap() {
        Press();
        Release();
    }
    // Until the wheel has spun, paid and been relabelled.
    bool RunUntilIdle(double timeout = 30) {
        const bool idle = host().RunUntil([&] { return !Wheel().spinInProgress(); }, timeout);
        host().RunFrames(1);
        return idle;
    }

    // The cell whose screen angle is closest to the pointer, and that angle.
    std::int32_t CellUnderPointer(float* angle = nullptr) {
        std::int32_t best = -1;
        float bestAngle = 360;
        for (std::size_t i = 0; i < Wheel().cells.size(); ++i) {
            const float a = Wheel().cells[i]->ScreenAngle();
            if (std::fabs(a) < std::fabs(bestAngle)) {
                bestAngle = a;
                best = static_cast<std::int32_t>(i);
            }
        }
        if (angle != nullptr) {
            *angle = bestAngle;
        }
        return best;
    }

    std::vector<HeadlessHost::PlayedSound> Dings() const {
        std::vector<HeadlessHost::PlayedSound> dings;
        for (const auto& played : host_->playedSounds()) {
            if (played.clip == "Ding") {
                dings.push_back(played);
            }
        }
        return dings;
    }

    HostObject* canvas_ = nullptr;
    WheelScreen screen_;
    CardFlowStandIn* flow_ = nullptr;
};

}  // namespace pw::testing
