/*
 * Gives each sound its text name. The string is more than a label: the default data uses it as the
 * clip name and the override pass builds file names from it, as in "Coins.wav", so a changed
 * string changes which clip is looked up.
 */
#include "ui/sound_type.h"

#include "host/invariant.h"

namespace pw {

std::string SoundTypeName(SoundType type) {
    switch (type) {
        case SoundType::NeutralClick:
            return "NeutralClick";
        case SoundType::PositiveClick:
            return "PositiveClick";
        case SoundType::NegativeClick:
            return "NegativeClick";
        case SoundType::CloseClick:
            return "CloseClick";
        case SoundType::DoubleClick:
            return "DoubleClick";
        case SoundType::TransitionClick:
            return "TransitionClick";
        case SoundType::Purchase:
            return "Purchase";
        case SoundType::Coins:
            return "Coins";
        case SoundType::Ding:
            return "Ding";
        case SoundType::Victory:
            return "Victory";
        case SoundType::Scratching:
            return "Scratching";
        case SoundType::Intro:
            return "Intro";
        case SoundType::WinningNumber:
            return "WinningNumber";
        case SoundType::SpecialPop1:
            return "SpecialPop1";
        case SoundType::SpinningWheel1:
            return "SpinningWheel1";
        case SoundType::Slots1:
            return "Slots1";
        case SoundType::Invalid:
            return "Invalid";
    }
    // An enum with a fixed underlying type can hold values without an enumerator; 16, for example,
    // matches no case and ends here.
    return Invariant::Integer(static_cast<std::int32_t>(type));
}

}  // namespace pw
