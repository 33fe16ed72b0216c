// Login pages: whatever a page holds, the form finder ends and gives either nothing or an
// absolute address to post to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/headless/headless_web_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    for (const char* choice : {"approve", "decline"}) {
        const pw::WebForm form =
            pw::FindForm(page, "http://127.0.0.1:8080/login?session=1", choice);
        if (!form.action.empty() && form.action.find("://") == std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
