/*
 * Stores headers in a vector searched by exact, case-sensitive name, so iteration follows
 * insertion order. The constructor goes through Set, so a repeated name overwrites the earlier
 * value.
 */
#include "online/request_headers.h"

#include <algorithm>

namespace pw::Online {

RequestHeaders::RequestHeaders(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) {
        Set(name, value);
    }
}

void RequestHeaders::Set(std::string name, std::string value) {
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

bool RequestHeaders::Remove(std::string_view name) {
    return std::erase_if(entries_, [name](const Entry& e) { return e.first == name; }) > 0;
}

// The pointer leads into entries_, so a later Set or Remove can invalidate it.
const std::string* RequestHeaders::Find(std::string_view name) const {
    for (const auto& entry : entries_) {
        if (entry.first == name) {
            return &entry.second;
        }
    }
    return nullptr;
}

}  // namespace pw::Online
