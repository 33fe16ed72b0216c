#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/widgets.h"

namespace pw {

// A button that shrinks a little while pressed and springs back when let go.
class ButtonAnimation : public Component {
  public:
    static constexpr float kPressedScale = 0.8f;
    static constexpr float kPressSeconds = 0.2f;
    static constexpr float kReleaseSeconds = 0.1f;

    void OnPress();
    void OnRelease();

  protected:
    void Awake() override;

  private:
    FrameRoutine Scale(float from, float to, float seconds, bool press);

    RoutineId press_, release_;
    bool pressRunning_ = false, releaseRunning_ = false;
};

// Catches touches and draws nothing.
class ButtonNoGraphics : public Image {
  public:
    ButtonNoGraphics() { color = {1, 1, 1, 0}; }
};

// The button's press and release, with where the pointer was.
class ButtonCustomEvents : public Component {
  public:
    ComponentRef<Button> button;
    ListenersOf<Vec2> onPointerDown;
    ListenersOf<Vec2> onPointerUp;

  protected:
    void Awake() override;
};

// One of its sprites, chosen when it starts.
class RandomIcon : public Component {
  public:
    std::vector<std::string> sprites;

  protected:
    void Start() override;
};

// One of its texts, chosen each time it is shown.
class RandomText : public Component {
  public:
    std::vector<std::string> texts;

  protected:
    void OnEnable() override;
};

// A sample button: asks yes or no and counts the yeses in its label.
class OptionsButton : public Component {
  public:
    ComponentRef<Label> label;
    int counter = 0;
    void OnOptionsPressed();
};

// Opens the surprise gift.
class SurpriseButton : public Component {
  public:
    void OnGiftClick();
};

// Sprites by their names, whatever the letter case.
class SpriteManager : public Component {
  public:
    std::vector<std::string> sprites;
    // "" when there is none of that name.
    std::string GetSprite(const std::string& name) const;

  protected:
    void Awake() override;

  private:
    std::map<std::string, std::string> byName_;
};

// Holds the sign-in part of a menu.
class FbLoginMenuSection : public Component {
  public:
    std::weak_ptr<HostObject> container;
};

}  // namespace pw
