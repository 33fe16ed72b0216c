/*
 * Lays out a scratch card whose outcome is fixed before its numbers are drawn. Awake collects the
 * number items, Activate takes a result from the reward generator and then picks winning and own
 * numbers that agree with it, and TransmitVictory later announces that same stored result.
 * Activate must therefore run before TransmitVictory.
 */
#include "cards/number_content_card.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cards/reward_generator.h"
#include "core/global_callbacks.h"
#include "economy/currency_value.h"

namespace pw {

void NumberWinningItem::Init(std::int32_t number) {
    if (Label* label = numberText.get()) {
        label->text = std::to_string(number);
    }
}

void NumberOwnItem::Init(std::int32_t number, const CurrencyValue& prize, bool winning) {
    if (Label* label = numberText.get()) {
        label->text = std::to_string(number);
    }
    if (Label* label = prizeText.get()) {
        label->text = GetString(prize);
    }
    if (winning) {
        if (auto h = highlight.lock()) {
            h->SetActive(true);
        }
    }
}

// A list that already has entries is kept as it is; only an empty one is filled from the
// container's children.
void NumberContentCard::Awake() {
    if (auto holder = container.lock()) {
        if (winningNumberItems.empty()) {
            for (auto* item : holder->GetComponentsInChildren<NumberWinningItem>(true)) {
                winningNumberItems.emplace_back(item);
            }
        }
        if (ownNumberItems.empty()) {
            for (auto* item : holder->GetComponentsInChildren<NumberOwnItem>(true)) {
                ownNumberItems.emplace_back(item);
            }
        }
    }
}

// Draws and rejects until a value is free, so at least one value in the range must be missing from
// the lists. Activate checks this before its first draw.
std::int32_t NumberContentCard::GetRandomNumber(
    std::int32_t min, std::int32_t max,
    std::initializer_list<const std::vector<std::int32_t>*> except) {
    Random& random = loop().random();
    for (;;) {
        const std::int32_t value = random.Range(min, max);
        const bool taken = std::any_of(except.begin(), except.end(), [value](const auto* list) {
            return std::find(list->begin(), list->end(), value) != list->end();
        });
        if (!taken) {
            return value;
        }
    }
}

void NumberContentCard::Activate() {
    if (initialized) {
        return;
    }
    const auto W = static_cast<std::int32_t>(winningNumberItems.size());
    const auto O = static_cast<std::int32_t>(ownNumberItems.size());
    // A layout that cannot show a match, or has too few free numbers, would draw forever.
    if (W < 1 || O < std::max(W - 1, 1) || W + O > numberMax - numberMin) {
        throw std::logic_error("number card layout: " + std::to_string(W) + " winning and " +
                               std::to_string(O) + " own numbers");
    }
    RewardGenerator* generator = RewardGenerator::instance();
    if (generator == nullptr) {
        throw std::runtime_error("number card: no reward generator");
    }
    FeaturePlayedResult result = generator->GetBasicRewards(false);
    if (result.rewardList.empty()) {
        throw std::runtime_error("number card: a result without rewards");
    }
    // Set only once a usable result is in hand, so a call that threw above can be repeated.
    initialized = true;
    playResult = std::move(result);
    Random& random = loop().random();

    // The zero filler lies outside the drawn range, so slots not yet filled exclude no number.
    winningNumbers.assign(static_cast<std::size_t>(W), 0);
    for (std::int32_t i = 0; i < W; ++i) {
        winningNumbers[static_cast<std::size_t>(i)] =
            GetRandomNumber(numberMin, numberMax, {&winningNumbers});
        if (NumberWinningItem* item = winningNumberItems[static_cast<std::size_t>(i)].get()) {
            item->Init(winningNumbers[static_cast<std::size_t>(i)]);
        }
    }

    // The upper bound is exclusive: 3 winning numbers give 1 or 2 matches, never all 3.
    const std::int32_t m = W <= 2 ? 1 : random.Range(1, W);
    matchPositions_.clear();
    while (static_cast<std::int32_t>(matchPositions_.size()) < m) {
        const std::int32_t position = random.Range(0, O);
        if (std::find(matchPositions_.begin(), matchPositions_.end(), position) ==
            matchPositions_.end()) {
            matchPositions_.push_back(position);
        }
    }
    // Each match picks its winning number independently, so two matches can show the same one.
    std::vector<std::int32_t> matchValues;
    for (std::int32_t k = 0; k < m; ++k) {
        matchValues.push_back(winningNumbers[static_cast<std::size_t>(random.Range(0, W))]);
    }
    const CurrencyValue& first = playResult.rewardList[0];
    // A first reward of 30 over 2 matches shows 15 on each.
    const CurrencyValue perMatch{first.currency, first.value / static_cast<double>(m)};

    ownNumbers.assign(static_cast<std::size_t>(O), 0);
    std::size_t nextMatch = 0;
    for (std::int32_t k = 0; k < O; ++k) {
        NumberOwnItem* item = ownNumberItems[static_cast<std::size_t>(k)].get();
        if (std::find(matchPositions_.begin(), matchPositions_.end(), k) != matchPositions_.end()) {
            ownNumbers[static_cast<std::size_t>(k)] = matchValues[nextMatch++];
            if (item != nullptr) {
                item->Init(ownNumbers[static_cast<std::size_t>(k)], perMatch, true);
            }
        } else {
            // Excluding the winning numbers as well keeps a losing place from becoming an
            // unplanned match.
            ownNumbers[static_cast<std::size_t>(k)] =
                GetRandomNumber(numberMin, numberMax, {&ownNumbers, &winningNumbers});
            if (item != nullptr) {
                // A losing place displays the whole first reward, not a share of it.
                item->Init(ownNumbers[static_cast<std::size_t>(k)], first, false);
            }
        }
    }
}

void NumberContentCard::TransmitVictory() {
    GlobalCallbacks::BasicCardPlayedDlg.NotifyAction(playResult);
}

}  // namespace pw
