#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/victory_type.h"
#include "host/widgets.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/sound_test_fixture.h"
#include "ui/victory_popup_behaviour.h"

namespace pw::testing {

// The texts of the simple popups now open, oldest first.
inline std::vector<std::string> SimplePopupTexts(const PopupFactory& factory) {
    std::vector<std::string> out;
    for (BasePopup* popup : factory.activePopups()) {
        if (auto* simple = dynamic_cast<SimplePopupBehaviour*>(popup)) {
            out.push_back(simple->description->text);
        }
    }
    return out;
}

// The main menu's canvas with its popup factory (one pre-placed victory popup per type listed),
// over a held save and a loaded sound manager.
class PopupFixture : public SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        Log::Clear();
        HoldSave();
        sound_ = &CreateLoadedManager();
        host().ClearPlayedSounds();
        canvasObject_ = &loop().CreateObject("Canvas");
        canvasObject_->AddComponent<Canvas>();
    }

    // As a scene builds it: configured while switched off, then switched on.
    PopupFactory& CreateFactory(std::vector<VictoryType> victoryTypes = {VictoryType::Standard,
                                                                         VictoryType::SuperWin}) {
        HostObject& object = loop().CreateObject("PopupFactory", canvasObject_);
        object.SetActive(false);
        std::vector<ComponentRef<VictoryPopupBehaviour>> victories;
        for (VictoryType type : victoryTypes) {
            victories.emplace_back(&BuildVictoryPopup(object, type));
        }
        auto& factory = object.AddComponent<PopupFactory>();
        factory.allVictoryRefs = victories;
        object.SetActive(true);
        return factory;
    }

    // A tap on the button, delivered in the next frame.
    void Press(const Button& button) {
        host().Click(button.gameObject());
        host().RunFrames(1);
    }

    // A tap near the screen's corner, on the backdrop of the popup on top.
    void PressBesidePanel() {
        host().ClickAt({20, 20});
        host().RunFrames(1);
    }

    static float PanelScaleX(const BasePopup& popup) {
        return popup.mainPanel.lock()->rect().localScale.x;
    }

    HostObject& canvasObject() { return *canvasObject_; }
    SoundManager& sound() { return *sound_; }

  private:
    HostObject* canvasObject_ = nullptr;
    SoundManager* sound_ = nullptr;
};

}  // namespace pw::testing
