#pragma once

#include <string>

namespace pw::Kestrum {

// Base of every analytics event's data record. The client fills both ids when the event is
// queued; a derived record lists its own fields after these (its JSON form, base first).
struct EventObject {
    std::string user_id;
    std::string session_id;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("user_id", self.user_id);
        v("session_id", self.session_id);
    }
};

}  // namespace pw::Kestrum
