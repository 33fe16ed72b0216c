/*
 * Keeps a label showing the cards left: once the save is loaded, a routine writes the count and
 * then repeats after a second's pause.
 */
#include "cards/cards_left.h"

#include <algorithm>
#include <string>

#include "persistence/basic_card_save_manager.h"
#include "persistence/save_manager.h"

namespace pw {

void CardsLeft::OnEnable() {
    if (!text) {
        text = GetComponent<Label>();
    }
    StartRoutine(Refresh());
}

FrameRoutine CardsLeft::Refresh() {
    co_await Until{[] { return SaveManager::exists(); }};
    co_await Until{[] {
        const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
        return basic != nullptr && basic->isLoaded();
    }};
    while (true) {
        // Fetched again after each wait, as the manager may have gone; a negative count reads 0.
        const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
        if (Label* label = text.get(); label != nullptr && basic != nullptr) {
            label->text = std::to_string(std::max(basic->GetAvailable(), 0)) + " spins left";
        }
        co_await Seconds{1};
    }
}

}  // namespace pw
