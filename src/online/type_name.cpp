/*
 * Turns a std::type_info into a readable type name without its namespaces, falling back to the raw
 * type.name() when demangling fails.
 */
#include "online/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace pw::Online {

std::string UnqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it must be released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // The last "::" outside template arguments starts the unqualified name.
    int depth = 0;
    std::size_t start = 0;
    // For "a::B<c::D>" the "::" inside the brackets sits at depth 1 and is skipped, giving
    // "B<c::D>".
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<') {
            ++depth;
        } else if (full[i] == '>') {
            --depth;
        } else if (depth == 0 && full.compare(i, 2, "::") == 0) {
            start = i + 2;
        }
    }
    return full.substr(start);
}

}  // namespace pw::Online
