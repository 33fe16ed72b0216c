#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/service_singleton.h"

namespace pw {

// The printed looks of the cards. The lucky backs dress the prize cards: a prize's back index
// grows with its value.
class CardVisualHolder : public ServiceSingleton<CardVisualHolder> {
  public:
    std::vector<std::string> luckyBacks;

    std::int32_t GetMaxDifferentBacks() const {
        return static_cast<std::int32_t>(luckyBacks.size());
    }
    // Indices past the end (a prize worth the most units, or more) show the last back; "" when
    // there are no backs.
    std::string GetLuckyBackgroundForIndex(std::int32_t index) const;

  protected:
    void OnCreated() override {}
};

}  // namespace pw
