#pragma once

#include <functional>
#include <string>

namespace pw {

// Where an embedded web view sits on the screen, in pixels from the bottom left.
struct WebViewFrame {
    float x = 0, y = 0, width = 0, height = 0;
};

// The platform's embedded web view. Notifications arrive on the main thread; none arrives once
// the view is destroyed.
class EmbeddedWebView {
  public:
    virtual ~EmbeddedWebView() = default;
    virtual void SetFrame(WebViewFrame frame) = 0;
    virtual void Load(const std::string& url) = 0;
    // Shown without fade or edge transition, over `seconds`.
    virtual void Show(double seconds) = 0;
    virtual void Hide() = 0;
    // Each page that finished loading: its status and its address after redirects.
    virtual void OnPageFinished(std::function<void(long status, const std::string& url)> cb) = 0;
    // The user asks to close the view (the device's back action); true lets it close.
    virtual void OnShouldClose(std::function<bool()> cb) = 0;
};

}  // namespace pw
