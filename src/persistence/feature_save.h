#pragma once

#include <cstdint>
#include <vector>

#include "core/global_callbacks.h"
#include "economy/adjoe_item_instance.h"
#include "economy/symbol_type.h"
#include "persistence/prize_card_item.h"

namespace pw {

// The persistent state of one game feature, kept inside the save object.
struct FeatureSave {
    ScreenEnum type = ScreenEnum::Invalid;  // never set; the subclass says which feature
    std::int32_t played = 0;
    std::vector<std::int32_t> rewardCount;  // one counter per reward row of the feature's table
    std::int64_t refresh = 0;               // end of the feature's cooldown, in ticks
    std::int64_t generalReset = 0;          // last daily reset, in ticks
    bool discovered = false;                // set up for this player

    FeatureSave() = default;
    FeatureSave(const FeatureSave&) = default;
    FeatureSave(FeatureSave&&) = default;
    FeatureSave& operator=(const FeatureSave&) = default;
    FeatureSave& operator=(FeatureSave&&) = default;
    virtual ~FeatureSave() = default;

    virtual FeatureEnum GetFeature() const { return FeatureEnum::Invalid; }

    bool operator==(const FeatureSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("type", self.type);
        v("played", self.played);
        v("rewardCount", self.rewardCount);
        v("refresh", self.refresh);
        v("generalReset", self.generalReset);
        v("discovered", self.discovered);
    }
};

struct BasicCardFeatureSave : FeatureSave {
    std::int32_t available = 0;  // cards the player may still play
    std::int32_t tier = 0;
    bool hasShownTutorial = false;
    std::int32_t luckyIndex = 0;  // cards played since the last daily reset
    bool luckyIsFTUE = true;      // the last daily reset was the first one

    bool operator==(const BasicCardFeatureSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        FeatureSave::Fields(self, v);
        v("available", self.available);
        v("tier", self.tier);
        v("hasShownTutorial", self.hasShownTutorial);
        v("luckyIndex", self.luckyIndex);
        v("luckyIsFTUE", self.luckyIsFTUE);
    }
};

struct LuckySlotsFeatureSave : FeatureSave {
    SymbolType miniGameSymbol = SymbolType::None;  // collected in the slots minigame
    std::int32_t jackpot = 0;

    FeatureEnum GetFeature() const override { return FeatureEnum::LuckySlots; }

    bool operator==(const LuckySlotsFeatureSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        FeatureSave::Fields(self, v);
        v("miniGameSymbol", self.miniGameSymbol);
        v("jackpot", self.jackpot);
    }
};

struct LuckySpinFeatureSave : FeatureSave {
    FeatureEnum GetFeature() const override { return FeatureEnum::LuckySpin; }

    bool operator==(const LuckySpinFeatureSave&) const = default;
};

struct PrizeCardFeatureSave : FeatureSave {
    std::vector<PrizeCardItem> items;
    bool haveBad = false;                // a "bad" prize card is pending
    std::vector<PrizeCardClaim> claims;  // payout requests not yet settled

    bool operator==(const PrizeCardFeatureSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        FeatureSave::Fields(self, v);
        v("items", self.items);
        v("haveBad", self.haveBad);
        v("claims", self.claims);
    }
};

struct AdjoeFeatureSave : FeatureSave {
    std::vector<AdjoeItemInstance> availableItems;  // nothing fills it

    bool operator==(const AdjoeFeatureSave&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        FeatureSave::Fields(self, v);
        v("availableItems", self.availableItems);
    }
};

}  // namespace pw
