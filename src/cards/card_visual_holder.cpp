#include "cards/card_visual_holder.h"

#include <algorithm>

namespace pw {

std::string CardVisualHolder::GetLuckyBackgroundForIndex(std::int32_t index) const {
    if (luckyBacks.empty()) {
        return "";
    }
    const auto last = static_cast<std::int32_t>(luckyBacks.size()) - 1;
    return luckyBacks[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

}  // namespace pw
