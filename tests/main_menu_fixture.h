#pragma once

// The offline main menu on the headless host, as a player finds it after the splash.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/game_scenes.h"
#include "app/main_menu_tutorial.h"
#include "core/runtime_scene_manager.h"
#include "persistence/save_manager.h"
#include "testing/host_fixture.h"
#include "ui/popup_factory.h"
#include "wheel/feature_button.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw::testing {

class MainMenuFixture : public HostFixture {
  protected:
    // Loads the startup scene, then the main menu once the services are ready, and waits until
    // the wheel and the popups are up and `alsoReady` holds.
    // The new player's tutorial is off unless `tutorial_` says otherwise: its overlay covers
    // everything but what it points at.
    void StartMainMenu(const std::string& cypher, const std::function<bool()>& alsoReady = {}) {
        app::SetMainMenuTutorialEnabled(tutorial_);
        SaveManager::isOnline = false;
        SaveManager::SetLocalCypher(cypher);
        loop().RegisterScene(static_cast<int>(SceneIndex::Preloader), &app::BuildPreloader);
        loop().RegisterScene(static_cast<int>(SceneIndex::MainMenu), &app::BuildMainMenu);
        loop().LoadScene(static_cast<int>(SceneIndex::Preloader));
        ASSERT_TRUE(host().RunUntil(&app::ServicesReady, 120));
        RuntimeSceneManager::instance()->Push(SceneIndex::MainMenu);
        ASSERT_TRUE(host().RunUntil(
            [&] {
                auto* wheel = dynamic_cast<LuckySpinningWheel*>(SpinningWheel::instance());
                return wheel != nullptr && wheel->initialized() && PopupFactory::exists() &&
                       (!alsoReady || alsoReady());
            },
            60));
        host().RunFor(2);
        canvas_ = loop().Find("Canvas");
        ASSERT_NE(canvas_, nullptr);
    }
    // The feature bar's button that opens `screen`.
    HostObject* FeatureEntry(ScreenEnum screen) const {
        for (FeatureButton* button : canvas_->GetComponentsInChildren<FeatureButton>(true)) {
            if (button->index == screen) {
                return &button->gameObject();
            }
        }
        return nullptr;
    }

    void TearDown() override {
        app::SetMainMenuTutorialEnabled(true);
        HostFixture::TearDown();
    }

    HostObject* canvas_ = nullptr;
    bool tutorial_ = false;
};

}  // namespace pw::testing
