#pragma once

#include <string>
#include <string_view>

#include "host/routine.h"
#include "host/widgets.h"

namespace pw {

// One id with its label; a tap copies it for the player to paste into a support mail.
class GameIDControl : public Component {
  public:
    ComponentRef<Label> idValue;

    void SetData(const std::string& text);
    void CopyIDToClipboard();
};

// Shows the player's id once the backend and the tracking service know it.
class GameIDs : public Component {
  public:
    ComponentRef<GameIDControl> testUserID;
    ComponentRef<GameIDControl> userID;
    ComponentRef<Label> clipCopyInfo;
    float showInfoDuration = 10;

    void ShowClipCopyInfo();

  protected:
    void Start() override;

  private:
    FrameRoutine ShowWhenKnown();
    FrameRoutine HideInfoLater();
    RoutineId hideInfo_;
};

inline constexpr std::string_view kIdsSubmenuTemplate = "IdsSubmenu";

void RegisterIdsSubmenuTemplate();

}  // namespace pw
