/*
 * Copies the configured looks into a map by tier, then draws looks from it while remembering
 * recently drawn indices, and clamps lucky back indices to the list.
 */
#include "cards/card_visual_holder.h"

#include <algorithm>
#include <stdexcept>

#include "host/frame_loop.h"
#include "host/random.h"

namespace pw {

void CardVisualHolder::OnCreated() {
    for (const VisualsPerTier& entry : visualsPerTier) {
        visualsPerTierDict[entry.tier] = entry.visuals;
    }
}

const CardVisual& CardVisualHolder::GetRandomVisual(std::int32_t tier) {
    const auto it = visualsPerTierDict.find(tier);
    if (it == visualsPerTierDict.end() || it->second.empty()) {
        throw std::out_of_range("no card looks for tier " + std::to_string(tier));
    }
    const std::vector<CardVisual>& looks = it->second;
    const int count = static_cast<int>(looks.size());
    int index = 0;
    // If all 20 draws hit recent indices, the last one is used anyway, so the loop ends.
    for (int draw = 1; draw <= kMaxDraws; ++draw) {
        index = loop().random().Range(0, count);
        if (std::find(lastIndices.begin(), lastIndices.end(), index) == lastIndices.end()) {
            break;
        }
    }
    lastIndices.push_back(index);
    // One entry goes in and at most one comes out: with six looks the list stops at three, but a
    // longer list left by another tier is not cut down.
    if (static_cast<int>(lastIndices.size()) > count / 2) {
        lastIndices.pop_front();
    }
    return looks[static_cast<std::size_t>(index)];
}

std::string CardVisualHolder::GetLuckyBackgroundForIndex(std::int32_t index) const {
    if (luckyBacks.empty()) {
        return "";
    }
    const auto last = static_cast<std::int32_t>(luckyBacks.size()) - 1;
    return luckyBacks[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

}  // namespace pw
