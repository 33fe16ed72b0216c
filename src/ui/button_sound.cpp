/*
 * Adds a click-sound listener to the button found on enable and removes it from that same button
 * on disable.
 */
#include "ui/button_sound.h"

#include "host/log.h"
#include "ui/sound_manager.h"

namespace pw {

void ButtonSound::OnEnable() {
    Button* button = gameObject().GetComponentInChildren<Button>();
    if (button == nullptr) {
        Log::Warning("ButtonSound: no button under " + gameObject().Path());
        return;
    }
    // Remembered because the children may have changed by the time OnDisable runs.
    button_ = button;
    listener_ = button->onClick.AddListener([this] { PlayClickSound(); });
}

void ButtonSound::OnDisable() {
    if (Button* button = button_.get()) {
        button->onClick.RemoveListener(listener_);
    }
    button_ = {};
}

void ButtonSound::PlayClickSound() {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlaySound(soundType, 1, 1);
    }
}

}  // namespace pw
