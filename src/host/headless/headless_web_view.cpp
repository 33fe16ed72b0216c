/*
 * A scripted person works through web pages here in a loop of request, finish and tap. Load sends
 * a GET through the current frame loop; once the answer is in, Finished records the address, tells
 * the owner and schedules Tap. Tap either posts the form the script chooses, which starts the loop
 * again, or asks the owner to close the view. Callbacks that wait hold their own share of the
 * alive_ flag and test it before they touch the view, which may be gone by then.
 */
#include "host/headless/headless_web_view.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "host/frame_loop.h"
#include "host/task.h"

namespace pw {
namespace {

// The action is taken by value so that the coroutine keeps it through the wait, after the caller's
// temporary is gone.
Task<> After(double seconds, std::function<void()> action) {
    co_await RealSeconds{seconds};
    action();
}

std::string UnescapeHtml(std::string text) {
    // The ampersand comes last so that text is unescaped once: "&amp;lt;" becomes "&lt;" and not
    // "<".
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

// The double-quoted value of `name` in one tag, or "".
std::string Attribute(std::string_view tag, std::string_view name) {
    // The leading space keeps a longer name from matching, so "name" is not found inside
    // "data-name".
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t start = at + key.size();
    const std::size_t end = tag.find('"', start);
    return end == std::string_view::npos ? std::string()
                                         : std::string(tag.substr(start, end - start));
}

}  // namespace

WebForm FindForm(const std::string& page, const std::string& pageUrl, const std::string& choice) {
    if (choice.empty()) {
        return {};
    }
    for (std::size_t at = page.find("<form"); at != std::string::npos;
         at = page.find("<form", at + 1)) {
        const std::size_t tagEnd = page.find('>', at);
        if (tagEnd == std::string::npos) {
            break;
        }
        const std::string_view tag(page.data() + at, tagEnd - at);
        std::string action = UnescapeHtml(Attribute(tag, "action"));
        // The query is cut off for the comparison only: "/login/approve?state=1" matches
        // "approve", and the form still posts to the full address.
        const std::string path = action.substr(0, action.find('?'));
        if (!path.ends_with("/" + choice)) {
            continue;
        }
        if (action.starts_with("/")) {
            action = Origin(pageUrl) + action;
        } else if (action.find("://") == std::string::npos) {
            continue;  // relative addresses are not used by the login pages
        }
        std::size_t formEnd = page.find("</form>", tagEnd);
        if (formEnd == std::string::npos) {
            formEnd = page.size();
        }
        WebForm form{action, {}};
        for (std::size_t in = page.find("<input", tagEnd); in != std::string::npos && in < formEnd;
             in = page.find("<input", in + 1)) {
            // An input tag that never closes gives npos here, so the minimum ends it with the
            // form.
            const std::size_t inputEnd = std::min(page.find('>', in), formEnd);
            const std::string_view input(page.data() + in, inputEnd - in);
            const std::string name = Attribute(input, "name");
            // Inputs without a name, such as a plain submit button, add no field to the body.
            if (name.empty()) {
                continue;
            }
            if (!form.body.empty()) {
                form.body += '&';
            }
            form.body += UrlEncode(UnescapeHtml(name)) + "=" +
                         UrlEncode(UnescapeHtml(Attribute(input, "value")));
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
        // The answer's own address is preferred over the requested one, because Tap resolves the
        // form's action against it.
        Finished(response.status, response.url.empty() ? url : response.url, response.text);
    });
}

void HeadlessWebView::Finished(long status, const std::string& url, const std::string& page) {
    record_->finishedPages.push_back(url);
    // This copy outlives the view, so the flag can still be read if the owner destroys the view in
    // the callback.
    const std::shared_ptr<bool> alive = alive_;
    if (onPageFinished_) {
        onPageFinished_(status, url);
    }
    // The owner may have destroyed the view on this page.
    if (!*alive) {
        return;
    }
    // The status is not looked at, so a failed load is tapped too; an empty page has no form and
    // leads to a close request.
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
    // Counted before the owner is asked, so a refused request counts as well. Without a handler,
    // or when it returns false, the view stays visible.
    ++record_->closeRequests;
    if (onShouldClose_ && onShouldClose_()) {
        visible_ = false;
    }
}

}  // namespace pw
