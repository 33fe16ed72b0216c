/*
 * Builds the default symbol-to-sprite pairs and, in OnCreated, copies the pair list into a map, so
 * later changes to spritePairs do not reach GetSprite.
 */
#include "slots/symbol_map.h"

namespace pw {

std::vector<SpriteNamePair> SymbolMap::DefaultPairs() {
    std::vector<SpriteNamePair> pairs;
    // EndSlotSymbols is exclusive; a symbol inserted before it gets a pair automatically.
    for (int i = static_cast<int>(SymbolType::Cherry);
         i < static_cast<int>(SymbolType::EndSlotSymbols); ++i) {
        const auto symbol = static_cast<SymbolType>(i);
        pairs.push_back({symbol, "slots_symbol_" + SymbolTypeName(symbol)});
    }
    return pairs;
}

void SymbolMap::OnCreated() {
    sprites_.clear();
    for (const SpriteNamePair& pair : spritePairs) {
        // The first pair of a symbol wins.
        sprites_.emplace(pair.name, pair.sprite);
    }
}

std::string SymbolMap::GetSprite(SymbolType symbol) const {
    const auto it = sprites_.find(symbol);
    return it != sprites_.end() ? it->second : std::string();
}

}  // namespace pw
