#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "persistence/feature_save_fixture.h"
#include "testing/service_fakes.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/victory_popup_behaviour.h"

namespace pw::testing {

// The loaded services the shell reads (tables with three tiers, a save, the inventory and the
// feature records) with a wallet, tracking and offerwall that record.
class ShellFixture : public FeatureSaveFixture {
  protected:
    static Config ShellConfig() {
        Config config = TestConfig();
        config.cardTiers = {{0, 0, 5, 1, 2}, {1, 1000, 25, 1, 2}, {2, 5000, 100, 1, 2}};
        return config;
    }

    void LoadShell(SaveObject save = SaveObject::CreateNew()) {
        wallet.wallet = 40;
        LoadAll(std::move(save), ShellConfig());
    }

    // The canvas with a popup factory whose one victory popup is the offerwall's.
    PopupFactory& CreateFactory() {
        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        HostObject& object = loop().CreateObject("PopupFactory", &canvas);
        object.SetActive(false);
        auto& factory = object.AddComponent<PopupFactory>();
        factory.allVictoryRefs = {&BuildVictoryPopup(object, VictoryType::Adjoe)};
        object.SetActive(true);
        return factory;
    }

    FakeWallet wallet;
    RecordingTracking tracking;
};

}  // namespace pw::testing
