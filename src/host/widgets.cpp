/*
 * Behaviour of the UI widgets: each call updates the widget's own fields and, where something
 * listens, notifies it afterwards. Values and text are brought within the widget's rules before
 * they are stored, and value listeners hear only of real changes. Playback is bookkeeping: the
 * audio player works out from the loop's clock whether its clip is still running.
 */
#include "host/widgets.h"

#include <algorithm>
#include <cmath>

namespace pw {

void Button::OnPointerDown() {
    if (!interactable) {
        return;
    }
    pressed_ = true;
    onPointerDown.Invoke();
}

void Button::OnPointerUp() {
    // A press that began while the button was locked still ends, so holds never stick.
    const bool was = pressed_;
    pressed_ = false;
    if (was || interactable) {
        onPointerUp.Invoke();
    }
}

// Asks for the state at the time of the click, so a button locked or hidden since the press does
// nothing.
void Button::OnPointerClick() {
    if (interactable && isActiveAndEnabled()) {
        onClick.Invoke();
    }
}

void Scrollbar::SetValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v != value) {
        value = v;
        onValueChanged.Invoke(value);
    }
}

void TextInput::Type(const std::string& typed) {
    std::string next = text;
    for (char c : typed) {
        if (digitsOnly && (c < '0' || c > '9')) {
            continue;
        }
        // With digitsOnly and a limit of 4, typing "3a45" after "12" skips the letter, stops at
        // the 5 and gives "1234".
        if (characterLimit > 0 && static_cast<int>(next.size()) >= characterLimit) {
            break;
        }
        next.push_back(c);
    }
    SetText(next);
}

// Filters before cutting, so dropped characters use up none of the limit: "1a2b3" with digitsOnly
// and a limit of 2 becomes "12".
void TextInput::SetText(const std::string& t) {
    std::string next;
    for (char c : t) {
        if (!digitsOnly || (c >= '0' && c <= '9')) {
            next.push_back(c);
        }
    }
    if (characterLimit > 0 && static_cast<int>(next.size()) > characterLimit) {
        next.resize(static_cast<std::size_t>(characterLimit));
    }
    if (next != text) {
        text = next;
        onValueChanged.Invoke(text);
    }
}

void TextInput::EndEdit() {
    focused = false;
    onEndEdit.Invoke(text);
}

void AnimatorTrigger::ResetTrigger(const std::string& name) {
    auto it = std::find(triggers.rbegin(), triggers.rend(), name);
    if (it != triggers.rend()) {
        // A reverse iterator's base is one past its element, hence the step. Only the latest match
        // goes: a, b, a becomes a, b.
        triggers.erase(std::next(it).base());
    }
}

void ParticleEffect::Play() {
    playing_ = true;
    ++plays_;
}

void AudioPlayer::Play() {
    auto& host = loop().platform();
    playing_ = true;
    startedAt_ = loop().realtimeSinceStartup();
    // A negative pitch still takes time, and the floor keeps a zero pitch from dividing by zero. A
    // 3 second clip at pitch 1.5 lasts 2 seconds.
    const double p = std::fabs(pitch) < 0.01 ? 0.01 : std::fabs(pitch);
    length_ = host.AudioClipLength(clip) / p;
    host.OnAudioPlayed(clip, pitch, volume, looping);
}

bool AudioPlayer::isPlaying() const {
    if (!playing_) {
        return false;
    }
    return looping || loop().realtimeSinceStartup() < startedAt_ + length_;
}

}  // namespace pw
