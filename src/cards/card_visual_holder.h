#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cards/card_visual.h"
#include "core/service_singleton.h"

namespace pw {

struct VisualsPerTier {
    std::int32_t tier = 0;
    std::vector<CardVisual> visuals;
};

// The printed looks of the cards, per tier, handed out at random without quick repeats. The
// lucky backs dress the prize cards: a prize's back index grows with its value.
class CardVisualHolder : public ServiceSingleton<CardVisualHolder> {
  public:
    static constexpr int kMaxDraws = 20;

    std::vector<VisualsPerTier> visualsPerTier;
    std::vector<std::string> luckyBacks;
    // The looks shown lately, oldest first; shared by all tiers.
    std::deque<std::int32_t> lastIndices;
    std::map<std::int32_t, std::vector<CardVisual>> visualsPerTierDict;

    // A look of the tier, mostly not one of the last shown; throws for a tier without looks.
    const CardVisual& GetRandomVisual(std::int32_t tier);

    std::int32_t GetMaxDifferentBacks() const {
        return static_cast<std::int32_t>(luckyBacks.size());
    }
    // Indices past the end (a prize worth the most units, or more) show the last back; "" when
    // there are no backs.
    std::string GetLuckyBackgroundForIndex(std::int32_t index) const;

  protected:
    void OnCreated() override;
};

}  // namespace pw
