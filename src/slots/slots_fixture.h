/*
 * Shared set-up for the slots tests. SlotsConfig builds a reward table in which one chosen row is
 * drawn; the fixture's Start loads that with a fresh save, sets the inventory counts, then builds
 * the reward generator, canvas, popup factory and slots screen. Tests call Start first, because
 * Machine and the popup helpers use pointers that it fills in.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/cards_screen.h"
#include "cards/reward_generator.h"
#include "core/timer_utility.h"
#include "persistence/feature_save_fixture.h"
#include "slots/slots_screen.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/victory_popup_behaviour.h"

namespace pw::testing {

// Ten rows, one symbol each (Cherry .. Orange); row i pays 10 i + 10 coins, row 5 a voucher
// too. `forced` makes that row the only one drawn.
inline Config SlotsConfig(int forced, std::vector<CurrencyValue> forcedRewards = {},
                          bool replace = false) {
    Config config;
    config.general.maxAvailableCards = 20;
    config.general.freeSlots = 3;
    config.general.maxSlotsMinigameItems = 8;
    config.general.slotsMinigamePrize.rewards = {{Currency::Coin, 500}};
    config.luckySlots = {1, 600, 100};
    config.luckySlotsRewards.clear();
    for (int i = 0; i < 10; ++i) {
        RewardData row;
        row.item.rewards = {{Currency::Coin, 10.0 * i + 10}};
        if (i == 5) {
            row.item.rewards.emplace_back(Currency::Voucher, 2);
        }
        // `replace` is a flag of its own so that an empty `forcedRewards` can stand for a row that
        // pays nothing.
        if (replace && i == forced) {
            row.item.rewards = forcedRewards;
        }
        row.symbol = static_cast<SymbolType>(i + 1);
        // Row `forced` gets 100 in both chance columns and the others 0. With forced = 4 the draw
        // pays 10 * 4 + 10 = 50 coins and shows the symbol with value 5.
        row.chance = row.chanceB = i == forced ? 100.0f : 0.0f;
        config.luckySlotsRewards.push_back(row);
    }
    return config;
}

class SlotsFixture : public FeatureSaveFixture {
  protected:
    void Start(Config config, std::int32_t spins = 3, std::int32_t coins = 0,
               SymbolType target = SymbolType::Cherry, std::int32_t items = 0) {
        SaveObject save = SaveObject::CreateNew();
        save.luckySlots.miniGameSymbol = target;
        save.luckySlots.generalReset = TimerUtility::CurrentTime().Ticks();
        LoadAll(std::move(save), std::move(config));
        // Set after LoadAll, so that the counts land on top of the loaded save.
        InventoryManager::instance()->SetCount(Currency::LuckySlots, spins);
        InventoryManager::instance()->SetCount(Currency::Coin, coins);
        InventoryManager::instance()->SetCount(Currency::SlotsMinigameItem, items);
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        factory_ = &BuildPopupFactory(loop(), canvas);
        HostObject& panel = loop().CreateObject("SlotsPanel", &canvas);
        screen_ = BuildSlotsScreen(loop(), panel);
        // Lets the machine's start and enable routines get through their waits before the test
        // acts.
        host().RunFor(1.0);
    }
    LuckySlotsMachine& Machine() { return *screen_.machine; }
    // Gives false if the spin is still running after 30 simulated seconds. A spin that was refused
    // gives true at once, since spinning() is then false, so tests should check the counts too.
    bool SpinAndWait(SpinMode mode) {
        Machine().Spin(static_cast<int>(mode));
        return host().RunUntil([&] { return !Machine().spinning(); }, 30.0);
    }
    // The first open victory popup, or null if there is none; the factory keeps ownership.
    VictoryPopupBehaviour* OpenVictory() const {
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(popup)) {
                return v;
            }
        }
        return nullptr;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* s = dynamic_cast<SimplePopupBehaviour*>(popup)) {
                // A popup without a description adds an empty string, so the size still equals the
                // number of open simple popups.
                out.push_back(s->description ? s->description->text : "");
            }
        }
        return out;
    }
    PopupFactory* factory_ = nullptr;
    SlotsScreen screen_;
};

}  // namespace pw::testing
