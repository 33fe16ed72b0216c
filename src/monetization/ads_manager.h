#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cards/rewarded_ads.h"
#include "core/callbacks.h"
#include "core/service_singleton.h"
#include "host/routine.h"
#include "monetization/ad_objects.h"
#include "ui/blocking_popup_behaviour.h"

namespace pw {

// How a rewarded-video offer ended, for whoever keeps a record of them.
enum class AdOutcome {
    Rewarded,     // watched to the end; the feature was paid
    Closed,       // closed early or failed to show; nothing paid
    Unavailable,  // no video (no fill, not ready, or one under way); nothing paid
};
const char* AdOutcomeName(AdOutcome outcome);

struct AdOfferResult {
    std::string placement;
    AdOutcome outcome = AdOutcome::Unavailable;
};

// The one way the game shows advertising: rewarded videos with their waiting popup, impression
// credit and reports, plus the banner and an interstitial kept loaded.
class AdsManager : public ServiceSingleton<AdsManager>, public RewardedAds {
  public:
    void WatchRewardedAdWithAction(const std::string& placement, std::function<void()> completed,
                                   std::function<void()> closed) override;
    // The rewarded callback is wrapped so that the backend hears of the impression first.
    bool RequestRewardedAd(std::function<void()> adClosedCallback,
                           std::function<void()> adRewardedCallback);
    bool RequestInterstial(std::function<void()> OnVideoFinished);
    void ShowBanner() { bannerAd_.LoadBanner(); }
    void HideBanner() { bannerAd_.DestroyBanner(); }
    BannerState GetBannerState() const { return bannerAd_.bannerState(); }

    bool callbacksRegistered() const { return registered_; }
    RewardedVideoAd::PlayState rewardedPlayState() const { return rewardedAd_.playState(); }
    InterstitalVideos::PlayState interstitialPlayState() const {
        return interstitialVideos_.playState();
    }
    // Just before a feature is paid for its placement.
    GenericVoidDelegate<std::string> RewardGranting;
    // Every offer's end: its placement and outcome, right after the feature was paid or when
    // the ad closed unpaid. A reward the SDK reports after the close ends its offer a second
    // time, as rewarded.
    GenericVoidDelegate<AdOfferResult> OfferEnded;

  protected:
    void OnCreated() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    // One rewarded-video offer, from the tap to the close.
    struct Offer {
        std::string placement;
        std::function<void()> completed, closed;
        ComponentRef<BlockingPopupBehaviour> waitingPopup;
        double startedAt = -1;       // real seconds; -1 until the video starts
        double watchedSeconds = -1;  // set when it closes
        bool rewarded = false, ended = false;
    };

    FrameRoutine RegisterWhenReady();
    void OnOfferRewarded(const std::shared_ptr<Offer>& offer);
    void OnOfferClosed(const std::shared_ptr<Offer>& offer);
    void EndOffer(const std::shared_ptr<Offer>& offer, AdOutcome outcome);

    BannerAd bannerAd_;
    RewardedVideoAd rewardedAd_;
    InterstitalVideos interstitialVideos_;
    bool registered_ = false;
};

// The main menu's hook for the banner: the banner goes when the menu does.
class MainMenuAdController : public Component {
  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine WaitForAds();
};

}  // namespace pw
