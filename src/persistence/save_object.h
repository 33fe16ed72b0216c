#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "economy/currency_value.h"
#include "persistence/ad_joe_ftue_save.h"
#include "persistence/adjoe_save.h"
#include "persistence/feature_save.h"
#include "persistence/inventory_save.h"
#include "persistence/json_record.h"
#include "persistence/online_result_common.h"
#include "persistence/player_profile_save.h"
#include "persistence/rate_save.h"

namespace pw {

// The whole persistent state of one player: the profile body exchanged with the backend and the
// content of the local save file.
struct SaveObject : Online::OnlineResultCommon {
    std::string countryIso;  // from the backend
    std::int32_t fraudStatus = 0;
    bool welcomeBonusDelivered = false;
    std::vector<CurrencyValue> c;  // always empty; kept so the format stays the same
    InventorySave inventory;
    PlayerProfileSave playerProfile;
    LuckySlotsFeatureSave luckySlots;
    BasicCardFeatureSave basic;
    PrizeCardFeatureSave prizes;
    AdjoeFeatureSave adjoe;
    AdjoeSave adjoeInternal;
    RateSave rateSave;
    LuckySpinFeatureSave luckySpin;
    bool madePayout = false;
    bool soundOn = false;  // not the setting the game uses; that is the profile's
    std::array<bool, 3> isFtueStepRewardCollected{};  // per offerwall onboarding step
    AdJoeFtueSave adJoeFtueSave;
    std::int32_t voucherAmountBeforeOfferWall = -1;  // -1: none noted
    std::int32_t WatchedAdsCount = 0;

    // In memory only: the PayPal login of a payout request has succeeded.
    bool isPaypalAuth = false;
    // In memory only: the onboarding's first offerwall visit has been reported.
    bool FTUEAdjoePermissionPopupOpened = false;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        OnlineResultCommon::Fields(self, v);
        v("countryIso", self.countryIso);
        v("fraudStatus", self.fraudStatus);
        v("wb", self.welcomeBonusDelivered);
        v("c", self.c);
        v("iv", self.inventory);
        v("ps", self.playerProfile);
        v("lsl", self.luckySlots);
        v("basic", self.basic);
        v("prizes", self.prizes);
        v("adjoe", self.adjoe);
        v("adjoeInternal", self.adjoeInternal);
        v("RateSave", self.rateSave);
        v("luckySpin", self.luckySpin);
        v("mpo", self.madePayout);
        v("snd", self.soundOn);
        v("ifsrc", self.isFtueStepRewardCollected);
        v("afs", self.adJoeFtueSave);
        v("vam", self.voucherAmountBeforeOfferWall);
        v("wac", self.WatchedAdsCount);
    }

    // A save object for a new player, as if read from an empty one (its after-read steps done).
    static SaveObject CreateNew();
};

// The compact JSON text of the save object, after its before-write steps (which refresh the
// persisted copies inside `saveObject`).
std::string WriteJson(const SaveObject& saveObject);

// The save object of a JSON text with its after-read steps done, or why the text is not a save
// object the game can use. Never a partly read object.
JsonReadResult<SaveObject> ReadSaveObject(const std::string& text);

}  // namespace pw
