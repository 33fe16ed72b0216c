#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/web_view.h"

namespace pw {

// What the person in front of the headless host's web view does: on a page with a form for
// the choice ("approve", "decline") they submit it; on any other page, and for "close", they
// close the view. Each tap comes `tapDelaySeconds` of real time after the page finished.
struct WebViewScript {
    std::string choice = "approve";
    double tapDelaySeconds = 1;
};

// Every page the headless web views finished, in order, with the views made and closed.
struct WebViewRecord {
    std::vector<std::string> finishedPages;
    int viewsCreated = 0;
    int closeRequests = 0;
};

// The headless host's web view: loads real pages over the host's web requests, reports each
// finished page's address and taps through them as its script says.
class HeadlessWebView final : public EmbeddedWebView {
  public:
    HeadlessWebView(WebViewScript script, std::shared_ptr<WebViewRecord> record);
    ~HeadlessWebView() override;

    void SetFrame(WebViewFrame frame) override { frame_ = frame; }
    void Load(const std::string& url) override;
    void Show(double seconds) override;
    void Hide() override { visible_ = false; }
    void OnPageFinished(std::function<void(long, const std::string&)> cb) override {
        onPageFinished_ = std::move(cb);
    }
    void OnShouldClose(std::function<bool()> cb) override { onShouldClose_ = std::move(cb); }

    bool visible() const { return visible_; }
    WebViewFrame frame() const { return frame_; }

  private:
    void Request(const std::string& method, const std::string& url, std::string body);
    void Finished(long status, const std::string& url, const std::string& page);
    void Tap(const std::string& url, const std::string& page);

    WebViewScript script_;
    std::shared_ptr<WebViewRecord> record_;
    WebViewFrame frame_;
    bool visible_ = false;
    std::function<void(long, const std::string&)> onPageFinished_;
    std::function<bool()> onShouldClose_;
    // Cleared when the view goes, so answers and taps still on their way do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The form of `page` whose action ends in "/" + `choice`, as the address it posts to
// (resolved against `pageUrl`) and its url-encoded fields; empty when the page has none.
// Tags and attributes are read as the login pages write them: lower case, double quotes.
struct WebForm {
    std::string action;
    std::string body;
};
WebForm FindForm(const std::string& page, const std::string& pageUrl, const std::string& choice);

}  // namespace pw
