#pragma once

#include <functional>
#include <string>

namespace pw {

// The user-acquisition parameters the offerwall SDK takes with most calls.
struct OfferwallParams {
    std::string uaNetwork;
    std::string uaChannel;
    std::string uaSubPublisherCleartext;
    std::string uaSubPublisherEncrypted;
    std::string placement;

    bool operator==(const OfferwallParams&) const = default;
};

// What the SDK is initialised with besides the application hash.
struct OfferwallOptions {
    std::string userId;
    OfferwallParams params;
};

// The offerwall SDK: partner apps the player installs and plays, whose playtime the provider's
// server reports to the game's backend. Callbacks run on the main thread.
class OfferwallSdk {
  public:
    virtual ~OfferwallSdk() = default;

    virtual void Init(const std::string& appHash, const OfferwallOptions& options,
                      std::function<void()> onSuccess,
                      std::function<void(std::string error)> onError) = 0;
    virtual bool CanShowOfferwall() const = 0;
    virtual void ShowOfferwall(const OfferwallParams& params) = 0;
    // Whether the player has granted the usage-access permission, without which no playtime
    // is counted.
    virtual bool HasAcceptedUsagePermission() const = 0;
    // Runs `action` on the main thread (the SDK's own dispatcher).
    virtual void PostToMainThread(std::function<void()> action) = 0;

    // Identity verification operations follow here.
};

}  // namespace pw
