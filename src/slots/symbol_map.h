#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/service_singleton.h"
#include "economy/symbol_type.h"

namespace pw {

struct SpriteNamePair {
    SymbolType name = SymbolType::None;
    std::string sprite;
};

// The picture of every slots symbol.
class SymbolMap : public ServiceSingleton<SymbolMap> {
  public:
    // One pair per symbol, Cherry to Orange, named after the symbol.
    static std::vector<SpriteNamePair> DefaultPairs();

    std::vector<SpriteNamePair> spritePairs = DefaultPairs();

    // "" for a symbol without a picture.
    std::string GetSprite(SymbolType symbol) const;

  protected:
    void OnCreated() override;

  private:
    std::map<SymbolType, std::string> sprites_;
};

}  // namespace pw
