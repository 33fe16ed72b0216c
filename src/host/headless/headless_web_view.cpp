#include "host/headless/headless_web_view.h"

#include <curl/curl.h>

#include <regex>
#include <utility>

#include "host/frame_loop.h"
#include "host/task.h"

namespace pw {
namespace {

Task<> After(double seconds, std::function<void()> action) {
    co_await RealSeconds{seconds};
    action();
}

std::string UnescapeHtml(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        const std::string e = entity;
        for (std::size_t at = text.find(e); at != std::string::npos; at = text.find(e, at + 1)) {
            text.replace(at, e.size(), plain);
        }
    }
    return text;
}

std::string UrlEncode(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return out;
}

// The scheme and authority of an absolute address ("http://127.0.0.1:8080").
std::string Origin(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t path = url.find('/', scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

}  // namespace

WebForm FindForm(const std::string& page, const std::string& pageUrl, const std::string& choice) {
    static const std::regex kForm(R"re(<form[^>]*action="([^"]*)"[^>]*>([\s\S]*?)</form>)re",
                                  std::regex::icase);
    static const std::regex kInput(R"re(<input[^>]*name="([^"]*)"[^>]*value="([^"]*)")re",
                                   std::regex::icase);
    if (choice.empty()) {
        return {};
    }
    for (auto it = std::sregex_iterator(page.begin(), page.end(), kForm);
         it != std::sregex_iterator(); ++it) {
        std::string action = UnescapeHtml((*it)[1].str());
        const std::string path = action.substr(0, action.find('?'));
        if (!path.ends_with("/" + choice)) {
            continue;
        }
        if (action.starts_with("/")) {
            action = Origin(pageUrl) + action;
        } else if (action.find("://") == std::string::npos) {
            continue;  // relative addresses are not used by the login pages
        }
        WebForm form{action, {}};
        const std::string fields = (*it)[2].str();
        for (auto in = std::sregex_iterator(fields.begin(), fields.end(), kInput);
             in != std::sregex_iterator(); ++in) {
            if (!form.body.empty()) {
                form.body += '&';
            }
            form.body += UrlEncode(UnescapeHtml((*in)[1].str())) + "=" +
                         UrlEncode(UnescapeHtml((*in)[2].str()));
        }
        return form;
    }
    return {};
}

HeadlessWebView::HeadlessWebView(WebViewScript script, std::shared_ptr<WebViewRecord> record)
    : script_(std::move(script)), record_(std::move(record)) {
    ++record_->viewsCreated;
}

HeadlessWebView::~HeadlessWebView() {
    *alive_ = false;
}

void HeadlessWebView::Load(const std::string& url) {
    Request("GET", url, {});
}

void HeadlessWebView::Show(double seconds) {
    (void)seconds;
    visible_ = true;
}

void HeadlessWebView::Request(const std::string& method, const std::string& url, std::string body) {
    WebRequest request;
    request.method = method;
    request.url = url;
    request.headers = {{"Accept", "text/html"}};
    if (method != "GET") {
        request.body = std::move(body);
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    request.timeoutSeconds = 30;
    auto operation = FrameLoop::Current().web().Send(std::move(request));
    operation->OnCompleted([this, alive = alive_, operation, url] {
        if (!*alive) {
            return;
        }
        const WebResponse& response = operation->response();
        Finished(response.status, response.url.empty() ? url : response.url, response.text);
    });
}

void HeadlessWebView::Finished(long status, const std::string& url, const std::string& page) {
    record_->finishedPages.push_back(url);
    const std::shared_ptr<bool> alive = alive_;
    if (onPageFinished_) {
        onPageFinished_(status, url);
    }
    // The owner may have destroyed the view on this page.
    if (!*alive) {
        return;
    }
    After(script_.tapDelaySeconds, [this, alive, url, page] {
        if (*alive) {
            Tap(url, page);
        }
    });
}

void HeadlessWebView::Tap(const std::string& url, const std::string& page) {
    const WebForm form =
        script_.choice == "close" ? WebForm{} : FindForm(page, url, script_.choice);
    if (!form.action.empty()) {
        Request("POST", form.action, form.body);
        return;
    }
    ++record_->closeRequests;
    if (onShouldClose_ && onShouldClose_()) {
        visible_ = false;
    }
}

}  // namespace pw
