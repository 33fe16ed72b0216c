#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/platform_sdks.h"

namespace pw {

// An ad kind of the mediation SDK that listens to its notifications once the SDK is ready.
class IAdImplementation {
  public:
    virtual ~IAdImplementation() = default;
    virtual void RegisterCallbacks(AdMediationSdk& sdk) = 0;
};

enum class BannerState : std::int32_t {
    InvalidState = 0,
    CanRequest = 1,
    RequestInProgress = 2,
    ActiveBanner = 3,
};

// The bottom banner.
class BannerAd final : public IAdImplementation {
  public:
    ~BannerAd() override;
    void RegisterCallbacks(AdMediationSdk& sdk) override;
    void LoadBanner();
    void DestroyBanner();
    BannerState bannerState() const { return bannerState_; }

  private:
    void OnLoaded();
    void OnLoadFailed();

    AdMediationSdk* sdk_ = nullptr;
    int listener_ = -1;
    BannerState bannerState_ = BannerState::InvalidState;
};

// The rewarded video. Only one is under way at a time; its callbacks are held from the request
// until it closes or fails to show.
class RewardedVideoAd final : public IAdImplementation {
  public:
    enum class PlayState : std::int32_t { NotPlaying = 0, WillPlay = 1, Playing = 2 };
    // The one placement the SDK is shown; the game's own placements are for reports only.
    static constexpr const char* kPlacementName = "DefaultRewardedVideo";

    ~RewardedVideoAd() override;
    void RegisterCallbacks(AdMediationSdk& sdk) override;
    // False when one is under way, none is loaded, or the SDK is not ready yet.
    bool RequestRewardedAdd(std::function<void()> closed, std::function<void()> rewarded);
    PlayState playState() const { return playState_; }

  private:
    void OnOpened();
    void OnClosed();
    void OnShowFailed();
    void OnRewarded();

    AdMediationSdk* sdk_ = nullptr;
    int listener_ = -1;
    PlayState playState_ = PlayState::NotPlaying;
    std::function<void()> adClosedCallback_;
    std::function<void()> adRewardedCallback_;
};

// Interstitial videos; one is kept loaded.
class InterstitalVideos final : public IAdImplementation {
  public:
    enum class PlayState : std::int32_t {
        NotInitialized = -1,
        NotPlaying = 0,
        WillPlay = 1,
        Playing = 2
    };

    ~InterstitalVideos() override;
    void RegisterCallbacks(AdMediationSdk& sdk) override;
    // An empty placement shows the SDK's default one.
    bool ShowInterstitialAd(std::function<void()> callback, const std::string& placementName);
    PlayState playState() const { return playState_; }

  private:
    void SetPlayState(PlayState next);
    void OnFinished();

    AdMediationSdk* sdk_ = nullptr;
    int listener_ = -1;
    PlayState playState_ = PlayState::NotInitialized;
    std::function<void()> videoResultCallback_;
};

}  // namespace pw
