/*
 * Runs a single web-view login as a small state machine: opening the view leaves NotStarted
 * behind, and the finishing page or a close request settles the result and takes the view down.
 * The view's callbacks hold a ComponentRef, so they check that the component still exists before
 * touching it.
 */
#include "online/paypal_login_behavior.h"

#include "host/frame_loop.h"
#include "host/log.h"

namespace pw {

void PaypalLoginBehavior::StartWebView(const std::string& webViewUri) {
    if (loginState_ != State::NotStarted) {
        return;
    }
    // Set before the view exists, so a second call is refused even when the first one failed.
    loginState_ = State::Loaded;
    FrameLoop& loop = FrameLoop::Current();
    webViewObject_ = &loop.CreateObject("WebView");
    webView_ = loop.platform().CreateWebView();
    if (!webView_) {
        // Without a web view there is no way to log in.
        Log::Error("PayPal login: this platform has no web view");
        loginState_ = State::Completed_Failed;
        DestroyWebView();
        return;
    }
    const Vec2 screen = loop.screenSize();
    webView_->SetFrame(rectTransformRef_.value_or(WebViewFrame{0, 0, screen.x, screen.y}));
    auto self = ComponentRef<PaypalLoginBehavior>(this);
    webView_->OnPageFinished([self](long /*status*/, const std::string& url) {
        if (PaypalLoginBehavior* login = self.get()) {
            login->PageFinished(url);
        }
    });
    webView_->OnShouldClose([self] {
        PaypalLoginBehavior* login = self.get();
        return login == nullptr || login->CloseRequested();
    });
    webView_->Load(webViewUri);
    webView_->Show(0.4);
}

void PaypalLoginBehavior::PageFinished(const std::string& url) {
    if (url.find("/finished?status") == std::string::npos) {
        return;
    }
    // Any other status, such as /finished?status=cancel, counts as a failure.
    loginState_ = url.find("status=success") != std::string::npos ? State::Completed_Success
                                                                  : State::Completed_Failed;
    DestroyWebView();
}

bool PaypalLoginBehavior::CloseRequested() {
    // A success already recorded by the finishing page survives a later close.
    if (loginState_ != State::Completed_Success) {
        loginState_ = State::Completed_Failed;
    }
    DestroyWebView();
    return true;
}

void PaypalLoginBehavior::DestroyWebView() {
    // The move leaves webView_ null, so a second call, such as the one from OnDestroy, posts
    // nothing.
    if (webView_) {
        // Released after this notification has returned: the view may be calling us.
        FrameLoop::Current().Post(
            [view = std::shared_ptr<EmbeddedWebView>(std::move(webView_))] { view->Hide(); });
    }
    if (webViewObject_ != nullptr) {
        webViewObject_->Destroy();
        webViewObject_ = nullptr;
    }
}

}  // namespace pw
