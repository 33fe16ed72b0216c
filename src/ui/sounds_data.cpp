/*
 * Builds the default sound list, binding each playable sound to a clip of its own name.
 */
#include "ui/sounds_data.h"

namespace pw {

SoundsData SoundsData::Default() {
    SoundsData data;
    data.list.reserve(kPlayableSoundTypes.size());
    for (SoundType type : kPlayableSoundTypes) {
        data.list.push_back({type, SoundTypeName(type)});
    }
    return data;
}

}  // namespace pw
