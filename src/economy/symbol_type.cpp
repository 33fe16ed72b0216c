/*
 * Maps slots symbols to and from text through one name table and the shared enumeration helpers.
 * The end marker parses like the other names, so callers that need a real symbol must refuse it
 * themselves.
 */
#include "economy/symbol_type.h"

#include <array>

#include "economy/enum_names.h"

namespace pw {
namespace {

// A name's position is its value: "Seven" stands at index 3.
constexpr std::array<std::string_view, 12> kNames{
    "None",   "Cherry",          "Bell",  "Seven",     "Money",  "Star",
    "Dollar", "MultipleDollars", "Grape", "HorseShow", "Orange", "EndSlotSymbols",
};

}  // namespace

std::optional<SymbolType> ParseSymbolType(std::string_view text) {
    const auto value = detail::ParseEnumName(text, kNames);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<SymbolType>(*value);
}

std::string SymbolTypeName(SymbolType symbol) {
    return detail::EnumName(static_cast<std::int32_t>(symbol), kNames);
}

}  // namespace pw
