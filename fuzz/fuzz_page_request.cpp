// What a page sends the browser host: a pointer event body must parse to a known event or be
// refused, a web view report to a positive id with a path on this server or a close, and the
// token check must pass no request that does not know the token, whatever its query and cookie
// hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/browser/page_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto input = pw::PageServer::ParseInput(text)) {
        if (!(std::fabs(input->x) <= 1e6f) || !(std::fabs(input->y) <= 1e6f) ||
            (input->event != "down" && input->event != "move" && input->event != "up" &&
             input->event != "release" && input->event != "click")) {
            std::abort();
        }
    }
    if (const auto report = pw::PageServer::ParseWebViewReport(text)) {
        if (report->id <= 0 ||
            (report->close ? !report->path.empty() : !report->path.starts_with("/"))) {
            std::abort();
        }
    }
    // A fresh secret: no input can know it.
    static const std::string token = pw::PageServer::NewToken();
    const std::size_t cut = size / 2;
    if (pw::PageServer::Authorized(token, text.substr(0, cut), text.substr(cut)) ||
        pw::PageServer::Authorized(std::string(), text, text)) {
        std::abort();
    }
    return 0;
}
