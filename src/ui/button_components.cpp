/*
 * Small button and label components that react to host callbacks: the button ones subscribe to
 * pointer events in Awake, the random ones pick from their lists when started or enabled, and the
 * sprite lookup indexes its names in Awake. Listeners and popup callbacks can outlive their
 * component, so they hold a ComponentRef and test it before use. Press and release share one
 * scaling routine, and starting either stops the other so that two routines don't write the same
 * scale.
 */
#include "ui/button_components.h"

#include <algorithm>
#include <cctype>

#include "core/animation_curve_holder.h"
#include "core/runtime_scene_manager.h"
#include "host/tween.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void ButtonAnimation::Awake() {
    if (Button* button = gameObject().GetComponent<Button>()) {
        const ComponentRef<ButtonAnimation> self(this);
        button->onPointerDown.AddListener([self] {
            if (self) {
                self->OnPress();
            }
        });
        button->onPointerUp.AddListener([self] {
            if (self) {
                self->OnRelease();
            }
        });
    }
}

void ButtonAnimation::OnPress() {
    // The stopped release can't reach the line that clears its flag, so it is cleared here;
    // otherwise the next OnRelease would start nothing.
    StopRoutine(release_);
    releaseRunning_ = false;
    if (!pressRunning_) {
        pressRunning_ = true;
        // Starts from the scale of the moment, so a press during a release continues without a
        // jump.
        press_ = StartRoutine(
            Scale(gameObject().rect().localScale.x, kPressedScale, kPressSeconds, true));
    }
}

void ButtonAnimation::OnRelease() {
    StopRoutine(press_);
    pressRunning_ = false;
    if (!releaseRunning_) {
        releaseRunning_ = true;
        release_ =
            StartRoutine(Scale(gameObject().rect().localScale.x, 1.0f, kReleaseSeconds, false));
    }
}

FrameRoutine ButtonAnimation::Scale(float from, float to, float seconds, bool press) {
    const EasingCurve curve = AnimationCurveHolder::GetCurve(CurveTemplates::BasicConcave);
    float clock = 0;
    while (clock < seconds) {
        // Going from 1 to 0.8, a curve value of 0.5 gives 0.9.
        const float s = from + (to - from) * curve.Evaluate(clock / seconds);
        gameObject().rect().localScale = {s, s, 0};
        co_await NextFrame{};
        // Unscaled time keeps the animation moving while the game's time scale is 0.
        clock += static_cast<float>(loop().unscaledDeltaTime());
    }
    const float last = to * curve.Evaluate(1);
    gameObject().rect().localScale = {last, last, 0};
    (press ? pressRunning_ : releaseRunning_) = false;
}

void ButtonCustomEvents::Awake() {
    if (!button) {
        button = gameObject().GetComponent<Button>();
    }
    if (Button* b = button.get()) {
        const ComponentRef<ButtonCustomEvents> self(this);
        b->onPointerDown.AddListener([self] {
            if (self) {
                self->onPointerDown.Invoke(self->loop().pointers().mousePosition());
            }
        });
        b->onPointerUp.AddListener([self] {
            if (self) {
                self->onPointerUp.Invoke(self->loop().pointers().mousePosition());
            }
        });
    }
}

void RandomIcon::Start() {
    if (Image* image = gameObject().GetComponent<Image>(); image != nullptr && !sprites.empty()) {
        image->sprite = sprites[static_cast<std::size_t>(
            loop().random().Range(0, static_cast<int>(sprites.size())))];
    }
}

void RandomText::OnEnable() {
    if (Label* label = gameObject().GetComponent<Label>(); label != nullptr && !texts.empty()) {
        label->text = texts[static_cast<std::size_t>(
            loop().random().Range(0, static_cast<int>(texts.size())))];
    }
}

void OptionsButton::OnOptionsPressed() {
    auto* factory = PopupFactory::instance();
    if (factory == nullptr) {
        return;
    }
    const ComponentRef<OptionsButton> self(this);
    factory->ShowGenericPopup("", "This is an example. Yes or no?", [self] {
        // The answer may come after this button is gone, so the count changes only if it still
        // exists.
        if (OptionsButton* b = self.get()) {
            ++b->counter;
            if (Label* l = b->label.get()) {
                l->text = std::to_string(b->counter);
            }
        }
    });
}

void SurpriseButton::OnGiftClick() {
    if (auto* scenes = RuntimeSceneManager::instance()) {
        scenes->Push(SceneIndex::SurpriseGift);
    }
}

void SpriteManager::Awake() {
    for (const std::string& sprite : sprites) {
        // Names that differ only in case share a key, and the later one in the list wins.
        byName_[Lower(sprite)] = sprite;
    }
}

std::string SpriteManager::GetSprite(const std::string& name) const {
    const auto it = byName_.find(Lower(name));
    return it != byName_.end() ? it->second : std::string();
}

}  // namespace pw
