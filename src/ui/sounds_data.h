#pragma once

#include <string>
#include <vector>

#include "ui/sound_type.h"

namespace pw {

// One clip bound to a sound; an empty clip binds nothing.
struct SoundEntry {
    SoundType name = SoundType::Invalid;
    std::string clip;
};

// The designer's binding of clips to sounds; a later entry for the same sound wins.
struct SoundsData {
    std::vector<SoundEntry> list;

    // The game's own clips: one per playable sound, named after it ("Coins").
    static SoundsData Default();
};

}  // namespace pw
