/*
 * Dresses a card in one printed look. The handler waits for the save manager, asks the holder for
 * a random look of the player's tier and passes that single look to the picture elements it finds
 * on the card. The elements choose their part of it by slot type, drawing at random where the look
 * offers several pictures. Errors travel as exceptions from the picks and the picture lookup up to
 * the handler, which logs them and ends the dressing there.
 */
#include "cards/card_visual.h"

#include <exception>
#include <stdexcept>

#include "cards/card_visual_holder.h"
#include "host/log.h"
#include "host/random.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/save_manager.h"

namespace pw {
namespace {

const std::string& Pick(const std::vector<std::string>& pictures, Random& random,
                        const char* what) {
    if (pictures.empty()) {
        throw std::out_of_range(std::string("the card look has no ") + what);
    }
    // The size itself goes in as the upper bound, so this index relies on Range leaving that bound
    // out: three pictures give 0, 1 or 2.
    return pictures[static_cast<std::size_t>(random.Range(0, static_cast<int>(pictures.size())))];
}

constexpr Color kClear{1, 1, 1, 0};

}  // namespace

std::string CardVisual::GetRandomIcon(Random& random) const {
    return Pick(icons, random, "icons");
}

std::string CardVisual::GetRandomWinningIcon(Random& random) const {
    return Pick(winningIcons, random, "winning icons");
}

std::string CardVisual::GetRandomMultiplier(Random& random) const {
    return Pick(multipliers, random, "multipliers");
}

Image& VisualCardElement::Picture() {
    // The image is looked up on first use and kept; a reference that has gone empty leads to a
    // fresh lookup.
    if (picture_.get() == nullptr) {
        Image* image = GetComponent<Image>();
        if (image == nullptr) {
            throw std::logic_error("the card element " + gameObject().name() + " has no picture");
        }
        picture_ = image;
    }
    return *picture_.get();
}

void VisualCardElement::Apply(const CardVisual& look, Random& random) {
    switch (type) {
        case VisualCardElementType::Background:
            Picture().sprite = look.background;
            break;
        case VisualCardElementType::Icon:
            Picture().sprite = look.GetRandomIcon(random);
            break;
        case VisualCardElementType::Multiplier:
            Picture().sprite = look.GetRandomMultiplier(random);
            break;
        case VisualCardElementType::ScratchFront:
            Picture().sprite = look.yourNumbersFront;
            break;
        case VisualCardElementType::ScratchBack:
            Picture().sprite = look.yourNumbersBack;
            break;
        case VisualCardElementType::WinningIcon:
            if (look.IsWinningIconLong()) {
                // Alpha 0 hides this slot and leaves its sprite alone; a long look shows its icon
                // in the LongWinningIcon slot instead.
                Picture().color = kClear;
            } else {
                Picture().sprite = look.GetRandomWinningIcon(random);
            }
            break;
        case VisualCardElementType::WinFront:
            Picture().sprite = look.winningFront;
            break;
        case VisualCardElementType::WinBack:
            Picture().sprite = look.winningBack;
            break;
        case VisualCardElementType::LuckyIcon:
            break;
        case VisualCardElementType::LongWinningIcon:
            if (look.IsWinningIconLong()) {
                Picture().sprite = look.GetRandomWinningIcon(random);
            } else {
                Picture().color = kClear;
            }
            break;
    }
}

void CardVisualHandler::Start() {
    StartRoutine(Dress());
}

FrameRoutine CardVisualHandler::Dress() {
    // Dressed at once when it can be, so the surfaces take the look before the card unlocks.
    if (!SaveManager::exists()) {
        co_await Until([] { return SaveManager::exists(); });
    }
    try {
        CardVisualHolder* holder = CardVisualHolder::instance();
        if (holder == nullptr) {
            throw std::logic_error("there are no card looks");
        }
        const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
        // Without a basic manager the card falls back to tier 0. The look is a reference into the
        // holder's map, so it must not be kept across a wait.
        const CardVisual& look = holder->GetRandomVisual(basic != nullptr ? basic->GetTier() : 0);
        for (VisualCardElement* element :
             gameObject().GetComponentsInChildren<VisualCardElement>(true)) {
            // Random slots draw separately, so two Icon elements on one card can show different
            // icons of the same look.
            element->Apply(look, loop().random());
        }
    } catch (const std::exception& e) {
        // The card keeps the pictures it has: a look is decoration, never a reason to stop.
        Log::Warning(std::string("Card look: ") + e.what());
    }
}

}  // namespace pw
