// Bodies the request layer reads from the backend: an error record, a result record and a bare
// array wrapped as the layer wraps it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/endpoint_error.h"
#include "persistence/online_result_common.h"
#include "record_round_trip.h"

namespace {

// Covers an integer, a string, a floating-point number and a boolean in one element. Self is a
// template parameter so that one list of names can serve a mutable record and a const one.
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
        // This Fields hides the base's, so the base's must be called by name or its members would
        // not be visited.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pw::fuzz::RecordRoundTrip<pw::Online::EndpointError>(text);
    pw::fuzz::RecordRoundTrip<Result>(text);
    // The input is pasted in as it is: [] gives an empty array, while [],"x":1 gives a valid
    // object with a second key.
    pw::fuzz::RecordRoundTrip<ArrayResult>("{\"arrayContainer\":" + text + "}");
    return 0;
}
