// Bodies the request layer reads from the backend: an error record, a result record and a bare
// array wrapped as the layer wraps it. Any bytes are read or refused with a reason; whatever is
// read writes and reads back unchanged, and the direct writer gives the same text as the tree
// writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/endpoint_error.h"
#include "persistence/json_record.h"
#include "persistence/online_result_common.h"

namespace {

struct Entry {
    std::int32_t id = 0;
    std::string name;
    double amount = 0;
    bool flag = false;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("id", self.id);
        v("name", self.name);
        v("amount", self.amount);
        v("flag", self.flag);
    }
};

struct Result : pw::Online::OnlineResultCommon {
    std::string status;
    std::int64_t when = 0;
    std::vector<Entry> entries;
    Entry single;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        pw::Online::OnlineResultCommon::Fields(self, v);
        v("status", self.status);
        v("when", self.when);
        v("entries", self.entries);
        v("single", self.single);
    }
};

struct ArrayResult : pw::Online::OnlineResultCommon {
    std::vector<Entry> arrayContainer;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("arrayContainer", self.arrayContainer);
    }
};

template <class T>
void RoundTrip(const std::string& text) {
    const auto first = pw::ReadJsonText<T>(text);
    if (!first) {
        if (first.error.empty()) {
            std::abort();
        }
        return;
    }
    const std::string written = pw::WriteJsonText(*first.value);
    std::string direct;
    pw::AppendJsonText(direct, *first.value);
    if (direct != written) {
        std::abort();
    }
    const auto second = pw::ReadJsonText<T>(written);
    if (!second || pw::WriteJsonText(*second.value) != written) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RoundTrip<pw::Online::EndpointError>(text);
    RoundTrip<Result>(text);
    RoundTrip<ArrayResult>("{\"arrayContainer\":" + text + "}");
    return 0;
}
