#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host_object.h"
#include "host/web_view.h"

namespace pw {

// The one-time PayPal login in an embedded web view, attached to the online manager for the
// duration of one login. The login ends on the backend's finishing page or when the player
// closes the view.
class PaypalLoginBehavior : public Component {
  public:
    enum class State : std::int32_t {
        NotStarted = 0,
        Loaded = 5,
        Completed_Success = 20,
        Completed_Failed = 21,
    };

    State loginState() const { return loginState_; }
    void SetWebViewRect(WebViewFrame rect) { rectTransformRef_ = rect; }
    // Opens the view on `webViewUri`; only once per component.
    void StartWebView(const std::string& webViewUri);
    EmbeddedWebView* webView() const { return webView_.get(); }

  protected:
    void OnDestroy() override { DestroyWebView(); }

  private:
    void PageFinished(const std::string& url);
    bool CloseRequested();
    void DestroyWebView();

    State loginState_ = State::NotStarted;
    std::optional<WebViewFrame> rectTransformRef_;
    std::unique_ptr<EmbeddedWebView> webView_;
    HostObject* webViewObject_ = nullptr;
};

}  // namespace pw
