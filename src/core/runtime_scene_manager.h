#pragma once

#include <cstdint>
#include <vector>

#include "core/service_singleton.h"

namespace pw {

// Build indices of the game's scenes.
enum class SceneIndex : std::int32_t {
    Preloader = 0,
    MainMenu = 1,
    Gameplay = 2,
    SurpriseGift = 3,
    PrizeBonus = 4,
};

// The stack of scenes the player moved through; the top one is loaded.
class RuntimeSceneManager : public ServiceSingleton<RuntimeSceneManager> {
  public:
    void Push(SceneIndex newIndex);
    // Back to the previous scene; an emptied stack falls back to the main menu.
    void Pop();
    void Reload();
    SceneIndex GetCurrent() const;
    const std::vector<SceneIndex>& sceneStack() const { return sceneStack_; }

  protected:
    void OnCreated() override;

  private:
    void LoadTop();
    std::vector<SceneIndex> sceneStack_;
};

}  // namespace pw
