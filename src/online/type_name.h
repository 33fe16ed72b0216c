#pragma once

#include <string>
#include <typeinfo>

namespace pw::Online {

// The unqualified name of a type as its declaration spells it ("TimeResult"), for log lines.
std::string UnqualifiedTypeName(const std::type_info& type);

template <class T>
const std::string& TypeName() {
    static const std::string name = UnqualifiedTypeName(typeid(T));
    return name;
}

}  // namespace pw::Online
