#pragma once

#include <memory>

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

// Covers the main screen while the game cannot play online: no network, no valid server time,
// no backend session or no offerwall. Raises the cover notification once per change.
class NoInternetListener : public Component {
  public:
    static constexpr const char* mainSceneName = "MainScreen";

    // The cover; it survives scene changes with the listener.
    std::weak_ptr<HostObject> blockingPopupRef;
    bool hasInternet() const { return hasInternet_; }

    // Public, so that the frame loop sees it.
    void Update() override;

  protected:
    void Awake() override;
    void Start() override;

  private:
    bool hasInternet_ = true;
};

// A listener with its cover ("NoInternet" at the top of the hierarchy, kept across scenes).
NoInternetListener& BuildNoInternetListener(FrameLoop& loop);

}  // namespace pw
