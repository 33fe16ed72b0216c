#pragma once

// A record read from any bytes is either read or refused with a reason; whatever is read
// writes and reads back unchanged, and the direct writer gives the same text as the tree writer.

#include <cstdlib>
#include <string>

#include "persistence/json_record.h"

namespace pw::fuzz {

template <class T>
void RecordRoundTrip(const std::string& text) {
    const auto first = ReadJsonText<T>(text);
    if (!first) {
        if (first.error.empty()) {
            std::abort();
        }
        return;
    }
    const std::string written = WriteJsonText(*first.value);
    std::string direct;
    AppendJsonText(direct, *first.value);
    if (direct != written) {
        std::abort();
    }
    const auto second = ReadJsonText<T>(written);
    if (!second || WriteJsonText(*second.value) != written) {
        std::abort();
    }
}

}  // namespace pw::fuzz
