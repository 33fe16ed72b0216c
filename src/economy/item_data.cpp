/*
 * Joins the rich text of rewards in list order; the member version passes the item's own list to
 * the static one.
 */
#include "economy/item_data.h"

namespace pw {

std::string ItemData::GetString() const {
    return GetListString(rewards);
}

std::string ItemData::GetListString(const std::vector<CurrencyValue>& list) {
    std::string text;
    for (const auto& reward : list) {
        text += CurrencyValueExtensions::GetString(reward);
        text += ' ';
    }
    return text;
}

}  // namespace pw
