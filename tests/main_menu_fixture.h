#pragma once

#include <gtest/gtest.h>

#include "app/game_scenes.h"
#include "app/main_menu_tutorial.h"
#include "core/runtime_scene_manager.h"
#include "persistence/save_manager.h"
#include "testing/host_fixture.h"
#include "ui/popup_factory.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw::testing {

// The offline game up to its main menu, from a new save, with or without the tutorial.
class MainMenuFixture : public HostFixture {
  protected:
    void OpenMainMenu(bool tutorial) {
        SaveManager::isOnline = false;
        SaveManager::SetLocalCypher("main menu test, not a secret");
        app::SetMainMenuTutorialEnabled(tutorial);
        loop().RegisterScene(static_cast<int>(SceneIndex::Preloader), &app::BuildPreloader);
        loop().RegisterScene(static_cast<int>(SceneIndex::MainMenu), &app::BuildMainMenu);
        loop().LoadScene(static_cast<int>(SceneIndex::Preloader));
        ASSERT_TRUE(host().RunUntil(&app::ServicesReady, 120));
        RuntimeSceneManager::instance()->Push(SceneIndex::MainMenu);
        ASSERT_TRUE(host().RunUntil(
            [] {
                auto* wheel = dynamic_cast<LuckySpinningWheel*>(SpinningWheel::instance());
                return wheel != nullptr && wheel->initialized() && PopupFactory::exists();
            },
            60));
    }
    void TearDown() override {
        app::SetMainMenuTutorialEnabled(true);
        HostFixture::TearDown();
    }
};

}  // namespace pw::testing
