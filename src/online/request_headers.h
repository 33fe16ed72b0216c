#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw::Online {

// The header set of a service: names map to values and are sent in the order they were first
// set. A session holds it by reference, so a change reaches every later request.
class RequestHeaders {
  public:
    using Entry = std::pair<std::string, std::string>;

    RequestHeaders() = default;
    RequestHeaders(std::initializer_list<Entry> entries);

    // Replaces the value of a name already present (keeping its place), or appends it.
    void Set(std::string name, std::string value);
    bool Remove(std::string_view name);
    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::size_t size() const { return entries_.size(); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
};

}  // namespace pw::Online
