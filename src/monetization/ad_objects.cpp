/*
 * Drives banners, rewarded videos and interstitials of the mediation SDK, each as a small state
 * machine. RegisterCallbacks must come first: until then requests are turned down. After that a
 * request moves the state on and calls the SDK, and the SDK's notifications move it back and run
 * the caller's callbacks. The listeners capture the ad object itself, so each destructor removes
 * its own, and the SDK has to outlive the ad objects registered with it.
 */
#include "monetization/ad_objects.h"

#include <utility>

namespace pw {
namespace {

// Resetting the id to -1 makes a second call harmless, so registration and destruction can both
// use it.
void Unlisten(AdMediationSdk* sdk, int& listener) {
    if (sdk != nullptr && listener >= 0) {
        sdk->RemoveListener(listener);
    }
    listener = -1;
}

}  // namespace

// --- banner

BannerAd::~BannerAd() {
    Unlisten(sdk_, listener_);
}

void BannerAd::RegisterCallbacks(AdMediationSdk& sdk) {
    // Registering again replaces the earlier listener; otherwise each notification would arrive
    // twice.
    Unlisten(sdk_, listener_);
    sdk_ = &sdk;
    AdMediationListener listener;
    listener.bannerLoaded = [this] { OnLoaded(); };
    listener.bannerLoadFailed = [this](std::string) { OnLoadFailed(); };
    listener_ = sdk.AddListener(std::move(listener));
    bannerState_ = BannerState::CanRequest;
}

void BannerAd::LoadBanner() {
    if (bannerState_ != BannerState::CanRequest || sdk_ == nullptr) {
        return;
    }
    bannerState_ = BannerState::RequestInProgress;
    sdk_->LoadBanner();
}

// Also abandons a request still under way: with the state back at CanRequest, OnLoaded destroys a
// banner that arrives late.
void BannerAd::DestroyBanner() {
    if (sdk_ != nullptr) {
        sdk_->DestroyBanner();
    }
    bannerState_ = BannerState::CanRequest;
}

void BannerAd::OnLoaded() {
    if (bannerState_ == BannerState::RequestInProgress) {
        bannerState_ = BannerState::ActiveBanner;
    } else {
        DestroyBanner();  // nobody wants it any more
    }
}

void BannerAd::OnLoadFailed() {
    // A failure reported after the request was abandoned must not disturb the current state.
    if (bannerState_ == BannerState::RequestInProgress) {
        bannerState_ = BannerState::CanRequest;
    }
}

// --- rewarded video

RewardedVideoAd::~RewardedVideoAd() {
    Unlisten(sdk_, listener_);
}

void RewardedVideoAd::RegisterCallbacks(AdMediationSdk& sdk) {
    Unlisten(sdk_, listener_);
    sdk_ = &sdk;
    AdMediationListener listener;
    listener.rewardedOpened = [this] { OnOpened(); };
    listener.rewardedShowFailed = [this](std::string) { OnShowFailed(); };
    listener.rewardedClosed = [this] { OnClosed(); };
    listener.rewardedRewarded = [this](AdPlacementInfo, AdInfo) { OnRewarded(); };
    listener_ = sdk.AddListener(std::move(listener));
}

bool RewardedVideoAd::RequestRewardedAdd(std::function<void()> closed,
                                         std::function<void()> rewarded) {
    // Before the callbacks are registered no close would ever come back, and the video would
    // stay under way for good.
    if (sdk_ == nullptr || playState_ != PlayState::NotPlaying ||
        !sdk_->IsRewardedVideoAvailable()) {
        return false;
    }
    (void)sdk_->GetPlacementInfo(kPlacementName);
    // State and callbacks are in place before the show call, so a notification sent from within it
    // finds them.
    playState_ = PlayState::WillPlay;
    adClosedCallback_ = std::move(closed);
    adRewardedCallback_ = std::move(rewarded);
    sdk_->ShowRewardedVideo(kPlacementName);
    return true;
}

void RewardedVideoAd::OnOpened() {
    playState_ = PlayState::Playing;
}

void RewardedVideoAd::OnRewarded() {
    // Taken before it runs: it pays at most once, and may itself start the next request.
    auto rewarded = std::exchange(adRewardedCallback_, {});
    if (rewarded) {
        rewarded();
    }
}

void RewardedVideoAd::OnClosed() {
    auto closed = std::exchange(adClosedCallback_, {});
    // Reset before the callback runs, so that the callback can request the next video.
    playState_ = PlayState::NotPlaying;
    if (closed) {
        closed();
    }
    // The rewarded callback stays: a reward the SDK reports after the close still pays.
}

void RewardedVideoAd::OnShowFailed() {
    auto closed = std::exchange(adClosedCallback_, {});
    // Nothing was shown, so no reward may follow. The closed callback still runs, as the caller
    // was told true and may be waiting for it.
    adRewardedCallback_ = {};
    playState_ = PlayState::NotPlaying;
    if (closed) {
        closed();
    }
}

// --- interstitial

InterstitalVideos::~InterstitalVideos() {
    Unlisten(sdk_, listener_);
}

void InterstitalVideos::RegisterCallbacks(AdMediationSdk& sdk) {
    // Only the first registration counts; a repeat would add a second listener and reset a video
    // under way.
    if (playState_ != PlayState::NotInitialized) {
        return;
    }
    sdk_ = &sdk;
    AdMediationListener listener;
    listener.interstitialOpened = [this] { SetPlayState(PlayState::Playing); };
    listener.interstitialClosed = [this] { OnFinished(); };
    listener.interstitialShowFailed = [this](std::string) { OnFinished(); };
    listener_ = sdk.AddListener(std::move(listener));
    // Leaving NotInitialized for NotPlaying loads the first video, which is why sdk_ is set
    // beforehand.
    SetPlayState(PlayState::NotPlaying);
}

bool InterstitalVideos::ShowInterstitialAd(std::function<void()> callback,
                                           const std::string& placementName) {
    if (sdk_ == nullptr || !sdk_->IsInterstitialReady() || playState_ != PlayState::NotPlaying) {
        return false;
    }
    SetPlayState(PlayState::WillPlay);
    videoResultCallback_ = std::move(callback);
    sdk_->ShowInterstitial(placementName);
    return true;
}

void InterstitalVideos::OnFinished() {
    if (auto callback = videoResultCallback_) {
        // Runs while the state is not yet NotPlaying, so ShowInterstitialAd called from inside it
        // returns false. The next video starts loading only after it returns.
        callback();
    }
    SetPlayState(PlayState::NotPlaying);
}

void InterstitalVideos::SetPlayState(PlayState next) {
    const PlayState before = std::exchange(playState_, next);
    // Only a change into NotPlaying clears the callback and loads the next video; repeating the
    // state does not load twice.
    if (next == PlayState::NotPlaying && before != PlayState::NotPlaying) {
        videoResultCallback_ = {};
        if (sdk_ != nullptr) {
            sdk_->LoadInterstitial();
        }
    }
}

}  // namespace pw
