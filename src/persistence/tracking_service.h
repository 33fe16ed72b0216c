#pragma once

#include <cstdint>
#include <string>

#include "core/service_link.h"
#include "persistence/wallet_service.h"

namespace pw {

// The reports the game's features send to the tracking manager. Absent, they go nowhere.
class TrackingService : public ServiceLink<TrackingService> {
  public:
    virtual ~TrackingService() = default;

    // Who the player is: the confirmed user id (empty until confirmed), the advertising id and
    // whether the attempt to get it has finished.
    virtual std::string userId() const { return {}; }
    virtual std::string advertisingId() const { return {}; }
    virtual bool advertisingIdRetrieved() const { return false; }
    // Whether the ad mediation SDK has reported itself initialised.
    virtual bool mediationInitialized() const { return false; }
    // A rewarded video of a game placement ("double_reward", ...) was asked for, started and
    // earned its reward after `durationMs`.
    virtual void TrackAdRewardedClickEvent(const std::string& gamePlacement) {
        (void)gamePlacement;
    }
    virtual void TrackAdRewardedShowEvent(const std::string& gamePlacement) { (void)gamePlacement; }
    virtual void TrackAdRewardedFinishedEvent(const std::string& gamePlacement,
                                              std::int64_t durationMs) {
        (void)gamePlacement, (void)durationMs;
    }
    // The start-of-session report, sent once the server profile is loaded.
    virtual void SendUserEvent() {}

    // A coin or dollar change with its source ("wheel", "slots", ...).
    virtual void TrackCoins(double valueChange, const std::string& source) {
        (void)valueChange, (void)source;
    }
    virtual void TrackDollars(double valueChange) { (void)valueChange; }
    // A prize card was stored, claimed (its list position, units and units as text).
    virtual void TrackPayoutCardReceived(std::int32_t itemId, std::int32_t cost,
                                         const std::string& value) {
        (void)itemId, (void)cost, (void)value;
    }
    virtual void TrackPayoutCardClaimed(std::int32_t itemId, std::int32_t cost,
                                        const std::string& value) {
        (void)itemId, (void)cost, (void)value;
    }
    // The wallet changed by `changeValue` units.
    virtual void TrackWallet(std::int32_t changeValue) { (void)changeValue; }
    virtual void TrackVaultToWalletTransfersEvent(std::int32_t amount, VaultTransferType type) {
        (void)amount, (void)type;
    }
    // A plain named event ("spin_regular") and a detailed one (name, category, element, action).
    virtual void TrackEvent(const std::string& name) { (void)name; }
    virtual void TrackEvent(const std::string& name, const std::string& cat,
                            const std::string& elem, const std::string& action) {
        (void)name, (void)cat, (void)elem, (void)action;
    }
    // A wheel spin with the kind and whole amount of its first reward.
    virtual void TrackWheelSpin(const std::string& rewardType, std::int32_t amount) {
        (void)rewardType, (void)amount;
    }
    virtual void TrackNewTierUnlocked(std::int32_t itemID) { (void)itemID; }
    // The player's time in the game reached 15, 30 or 60 minutes.
    virtual void TrackUserScreenTimeInMinutes(std::int32_t minutes) { (void)minutes; }
    virtual void TrackFaceVerificationAccept(std::int32_t counter) { (void)counter; }
    // The offerwall onboarding: shown, closed ("granted" or "skipped"), the first offerwall
    // visit from it, each visit, and an opening of the offerwall once the onboarding is done.
    virtual void TrackAdjoePermissionShow() {}
    virtual void TrackAdjoePermissionClose(const std::string& perm_status) { (void)perm_status; }
    virtual void TrackFTUE1StAdJoeOfferwallPopup() {}
    virtual void TrackAdjoeOfferwallOpen(const std::string& AD_Sdk_Name,
                                         const std::string& AD_Network,
                                         const std::string& AD_Placement) {
        (void)AD_Sdk_Name, (void)AD_Network, (void)AD_Placement;
    }
    virtual void TrackAdjoeClickEvent() {}
    virtual void TrackFaceVerificationCancel(std::int32_t counter) { (void)counter; }
};

}  // namespace pw
