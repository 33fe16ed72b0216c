/*
 * Carries a rewarded-video offer from the tap to its payout, and hands interstitial requests and
 * pauses on to the ad objects and the mediation SDK. The reward and close closures of an offer
 * share one Offer, and either report may come first. Its rewarded and ended flags make each
 * handler act once, while its times let a late reward still report the right duration. The ad
 * objects are registered with the SDK only after mediation reports ready, and until then offers
 * are refused.
 */
#include "monetization/ads_manager.h"

#include <cmath>
#include <utility>

#include "host/frame_loop.h"
#include "online/online_manager.h"
#include "persistence/tracking_service.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

// Can be null, so each caller checks the result before using it.
AdMediationSdk* Sdk() {
    return FrameLoop::Current().platform().AdMediation();
}

double RealNow() {
    return FrameLoop::Current().realtimeSinceStartup();
}

}  // namespace

const char* AdOutcomeName(AdOutcome outcome) {
    switch (outcome) {
        case AdOutcome::Rewarded:
            return "rewarded";
        case AdOutcome::Closed:
            return "closed";
        case AdOutcome::Unavailable:
            return "unavailable";
    }
    // The switch covers each named outcome; this line answers for a value cast from outside the
    // enum.
    return "unavailable";
}

// The manager attaches at once and registers later, so a feature can already ask for an ad before
// mediation is ready and gets a proper refusal.
void AdsManager::OnCreated() {
    RewardedAds::Attach(this);
    StartRoutine(RegisterWhenReady());
}

void AdsManager::OnDestroy() {
    RewardedAds::Detach(this);
}

FrameRoutine AdsManager::RegisterWhenReady() {
    co_await Until{[] { return TrackingService::Current().mediationInitialized(); }};
    AdMediationSdk* sdk = Sdk();
    if (sdk == nullptr) {
        co_return;
    }
    rewardedAd_.RegisterCallbacks(*sdk);
    bannerAd_.RegisterCallbacks(*sdk);
    interstitialVideos_.RegisterCallbacks(*sdk);
    // Set last, so callbacksRegistered() means that all three ad objects are registered. Without
    // an SDK the routine has ended earlier and it stays false.
    registered_ = true;
}

void AdsManager::OnApplicationPause(bool paused) {
    if (AdMediationSdk* sdk = Sdk()) {
        sdk->OnApplicationPause(paused);
    }
}

bool AdsManager::RequestRewardedAd(std::function<void()> adClosedCallback,
                                   std::function<void()> adRewardedCallback) {
    // If the manager is gone when the reward arrives, the impression is not posted, but the
    // caller's reward still runs. The same holds when there is no online manager.
    ComponentRef<AdsManager> self(this);
    return rewardedAd_.RequestRewardedAdd(
        std::move(adClosedCallback), [self, rewarded = std::move(adRewardedCallback)] {
            if (self.get() != nullptr) {
                if (OnlineManager* online = OnlineManager::instance()) {
                    online->PostAdImpression([](bool) {});  // the reward does not wait on it
                }
            }
            if (rewarded) {
                rewarded();
            }
        });
}

bool AdsManager::RequestInterstial(std::function<void()> OnVideoFinished) {
    return interstitialVideos_.ShowInterstitialAd(std::move(OnVideoFinished), "");
}

// Makes the offer, requests the video and shows the waiting popup. The click is tracked before the
// request and the show only after acceptance, so a refused tap leaves a click without a show.
void AdsManager::WatchRewardedAdWithAction(const std::string& placement,
                                           std::function<void()> completed,
                                           std::function<void()> closed) {
    auto offer = std::make_shared<Offer>();
    offer->placement = placement;
    offer->completed = std::move(completed);
    offer->closed = std::move(closed);
    TrackingService::Current().TrackAdRewardedClickEvent(placement);

    ComponentRef<AdsManager> self(this);
    const bool accepted = RequestRewardedAd(
        [self, offer] {
            if (AdsManager* ads = self.get()) {
                ads->OnOfferClosed(offer);
            }
        },
        [self, offer] {
            if (AdsManager* ads = self.get()) {
                ads->OnOfferRewarded(offer);
            }
        });
    PopupFactory* popups = PopupFactory::instance();
    // On refusal neither completed nor closed is called; the player sees the error popup and
    // listeners get Unavailable.
    if (!accepted) {
        if (popups != nullptr) {
            popups->ShowSimplePopup("Connection Error",
                                    "Cannot show an ad at this moment. Try again later");
        }
        OfferEnded.NotifyAction(AdOfferResult{placement, AdOutcome::Unavailable});
        return;
    }
    TrackingService::Current().TrackAdRewardedShowEvent(placement);
    offer->startedAt = RealNow();
    if (popups != nullptr) {
        offer->waitingPopup = popups->ShowBlockingPopup("Please wait for the ad to be loaded...");
    }
}

void AdsManager::OnOfferRewarded(const std::shared_ptr<Offer>& offer) {
    if (offer->rewarded) {
        return;
    }
    offer->rewarded = true;
    // After a close the stored watch time is used, so the delay of a late reward report is not
    // counted. Before a close the time since the start counts, and 0 stands in if no start was
    // recorded. A 30 s video is reported as 30000 ms.
    const double elapsed = offer->watchedSeconds >= 0 ? offer->watchedSeconds
                           : offer->startedAt >= 0    ? RealNow() - offer->startedAt
                                                      : 0;
    TrackingService::Current().TrackAdRewardedFinishedEvent(
        offer->placement, static_cast<std::int64_t>(std::llround(elapsed * 1000)));
    // Listeners hear of the grant before the feature is paid and of the offer's end after it, so
    // they can compare the state on both sides of the payment.
    RewardGranting.NotifyAction(offer->placement);
    // Emptying the stored callback before calling it keeps it from running twice, even if it leads
    // back here.
    if (auto completed = std::exchange(offer->completed, {})) {
        completed();
    }
    OfferEnded.NotifyAction(AdOfferResult{offer->placement, AdOutcome::Rewarded});
}

void AdsManager::OnOfferClosed(const std::shared_ptr<Offer>& offer) {
    if (offer->ended) {
        return;
    }
    offer->ended = true;
    if (BlockingPopupBehaviour* popup = offer->waitingPopup.get()) {
        popup->Close();
    }
    offer->waitingPopup = {};
    // Kept for a reward that arrives after the close, which would otherwise be timed up to its own
    // arrival.
    offer->watchedSeconds = offer->startedAt >= 0 ? RealNow() - offer->startedAt : 0;
    if (auto closed = std::exchange(offer->closed, {})) {
        closed();
    }
    // A paid offer has already announced its end as Rewarded, so Closed is sent only if no reward
    // has come so far.
    if (!offer->rewarded) {
        OfferEnded.NotifyAction(AdOfferResult{offer->placement, AdOutcome::Closed});
    }
}

void MainMenuAdController::OnEnable() {
    StartRoutine(WaitForAds());
}

FrameRoutine MainMenuAdController::WaitForAds() {
    co_await Until{[] { return AdsManager::exists(); }};
}

void MainMenuAdController::OnDisable() {
    // The manager may not exist when the menu is disabled, for example during shutdown, and then
    // there is no banner to hide.
    if (AdsManager* ads = AdsManager::instance()) {
        ads->HideBanner();
    }
}

}  // namespace pw
