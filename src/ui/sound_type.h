#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pw {

// The game's sounds; designer data binds a clip to each. Keep the values stable.
enum class SoundType : std::int32_t {
    NeutralClick = 10,
    PositiveClick = 11,
    NegativeClick = 12,
    CloseClick = 13,
    DoubleClick = 14,
    TransitionClick = 15,
    Purchase = 20,
    Coins = 21,
    Ding = 22,
    Victory = 23,
    Scratching = 30,
    Intro = 31,
    WinningNumber = 32,
    SpecialPop1 = 40,
    SpinningWheel1 = 50,
    Slots1 = 55,
    Invalid = 999,  // no sound
};

// Every sound that can carry a clip (all but Invalid), in value order.
inline constexpr std::array<SoundType, 16> kPlayableSoundTypes{
    SoundType::NeutralClick,  SoundType::PositiveClick, SoundType::NegativeClick,
    SoundType::CloseClick,    SoundType::DoubleClick,   SoundType::TransitionClick,
    SoundType::Purchase,      SoundType::Coins,         SoundType::Ding,
    SoundType::Victory,       SoundType::Scratching,    SoundType::Intro,
    SoundType::WinningNumber, SoundType::SpecialPop1,   SoundType::SpinningWheel1,
    SoundType::Slots1,
};

// The enumerator's name ("Coins"); a value outside the enumeration gives its number.
std::string SoundTypeName(SoundType type);

}  // namespace pw
