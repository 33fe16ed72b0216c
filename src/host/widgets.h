#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

struct Sprite;

// Listeners bound by screen layouts: plain operations, called in the order they were added.
// A component that adds one for a while keeps the id and removes just that one.
class Listeners {
  public:
    using Id = std::uint64_t;
    Id AddListener(std::function<void()> fn) {
        listeners_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    // An id that is not (or no longer) listening changes nothing.
    void RemoveListener(Id id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke() const {
        auto copy = listeners_;
        for (auto& entry : copy) {
            entry.fn();
        }
    }

  private:
    struct Entry {
        Id id;
        std::function<void()> fn;
    };
    std::vector<Entry> listeners_;
    Id lastId_ = 0;
};

template <class T>
class ListenersOf {
  public:
    void AddListener(std::function<void(const T&)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke(const T& value) const {
        auto copy = listeners_;
        for (auto& fn : copy) {
            fn(value);
        }
    }

  private:
    std::vector<std::function<void(const T&)>> listeners_;
};

// A picture with a tint and a fill amount (progress bars, radial timers).
class Image : public Component {
  public:
    std::string sprite;
    // A picture made at run time (a downloaded logo); drawn instead of the named sprite.
    std::shared_ptr<const Sprite> picture;
    Color color;
    float fillAmount = 1;  // 0..1
    bool raycastTarget = true;
    // Presses on pixels less opaque than this miss the picture (0: the whole rectangle takes
    // them). Needs the host to know the picture's pixels.
    float alphaHitTestMinimumThreshold = 0;
    void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
};

// Rich text: inline tags such as <sprite=0>, <size=..>, <color=..> and <u> are kept verbatim.
class Label : public Component {
  public:
    std::string text;
    float fontSize = 36;
    Color color;
};

class Button : public Component, public PointerTarget {
  public:
    bool interactable = true;
    Listeners onClick;
    Listeners onPointerDown;
    Listeners onPointerUp;

    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerClick() override;

  private:
    bool pressed_ = false;
};

// Clips what its children draw to its own rectangle (a reel window, a scroll view).
class RectMask : public Component {};

class Scrollbar : public Component {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    float value = 0;  // 0..1
    float size = 0.2f;
    Direction direction = Direction::BottomToTop;
    ListenersOf<float> onValueChanged;
    void SetValue(float v);
};

class TextInput : public Component {
  public:
    std::string text;
    bool digitsOnly = false;
    bool focused = false;
    int characterLimit = 0;  // 0: none
    ListenersOf<std::string> onEndEdit;
    ListenersOf<std::string> onValueChanged;

    // What a keyboard would do: typed text goes through the field's rules.
    void Type(const std::string& typed);
    void Focus() { focused = true; }
    // Leaves the field and reports the final text.
    void EndEdit();
    void SetText(const std::string& t);
};

// Drives the object's animation state machine by named triggers.
class AnimatorTrigger : public Component {
  public:
    void SetTrigger(const std::string& name) { triggers.push_back(name); }
    void ResetTrigger(const std::string& name);
    std::vector<std::string> triggers;  // every trigger set, oldest first
};

class ParticleEffect : public Component {
  public:
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return plays_; }

  private:
    bool playing_ = false;
    int plays_ = 0;
};

class AudioPlayer : public Component {
  public:
    std::string clip;
    float pitch = 1;
    float volume = 1;
    bool looping = false;

    void Play();
    void Stop() { playing_ = false; }
    // A clip that does not loop stops by itself after its length (scaled by the pitch).
    bool isPlaying() const;

  private:
    bool playing_ = false;
    double startedAt_ = 0;
    double length_ = 0;
};

}  // namespace pw
