/*
 * Opens the settings menu from its registered template and clicks its buttons as a player would,
 * then compares the saved setting, the display and the opened addresses. The fixture puts known
 * build settings, a loaded save and a profile manager in place first, since the menu reads all of
 * them.
 */
#include "ui/settings_submenu.h"

#include <gtest/gtest.h>

#include "core/build_settings.h"
#include "persistence/player_profile_manager.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class SettingsSubmenuTest : public testing::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildSettings settings;
        // The three values differ, so a link built from the wrong setting fails the comparison.
        settings.supportEmail = "help@example.test";
        settings.legalSiteBase = "https://legal.example.test";
        settings.makerSiteBase = "https://maker.example.test";
        BuildSettings::SetCurrent(settings);
        RegisterSettingsSubmenuTemplate();
        LoadShell();
        // The sound switch needs this manager: without a profile a press would change nothing. The
        // frames after it give it time to start.
        CreateManager<PlayerProfileManager>("PlayerProfileManager");
        host().RunFrames(3);
        factory_ = &CreateFactory();
    }
    SettingsSubmenu& Open() {
        auto* menu = dynamic_cast<SettingsSubmenu*>(
            factory_->ShowSubmenu(PopupTemplateNames::SettingsSubmenu));
        EXPECT_NE(menu, nullptr);
        // Lets the popup finish appearing before the first click.
        host().RunFor(1);
        return *menu;
    }
    void Press(SettingsSubmenu& menu, const char* name) {
        HostObject* button = menu.gameObject().Find(std::string("MainPanel/") + name);
        ASSERT_NE(button, nullptr) << name;
        host().Click(*button);
        host().RunFrames(1);
    }
    PopupFactory* factory_ = nullptr;
};

TEST_F(SettingsSubmenuTest, SoundSwitchFlipsTheSavedSettingAndItsDisplay) {
    SettingsSubmenu& menu = Open();
    EXPECT_EQ(menu.soundText->text, "Sound is ON");
    EXPECT_EQ(menu.soundButton->sprite, menu.soundOnSprite);
    const auto saves = SaveManager::instance()->saveCounter;
    Press(menu, "SoundButton");
    EXPECT_FALSE(Saved().playerProfile.soundOn);
    EXPECT_EQ(menu.soundText->text, "Sound is OFF");
    EXPECT_EQ(menu.soundButton->sprite, menu.soundOffSprite);
    // Only a rise is required, since other code may request saves during the same frames.
    EXPECT_GT(SaveManager::instance()->saveCounter, saves);
    // A second press has to bring the first state back, which shows that the button toggles and
    // does not just switch off.
    Press(menu, "SoundButton");
    EXPECT_TRUE(Saved().playerProfile.soundOn);
    EXPECT_EQ(menu.soundText->text, "Sound is ON");
}

TEST_F(SettingsSubmenuTest, LinksOpenTheAddressesOfTheSettings) {
    SettingsSubmenu& menu = Open();
    Press(menu, "ContactUsButton");
    Press(menu, "TermsButton");
    Press(menu, "PrivacyButton");
    // This method has no button in the menu, so it is called directly. It opens the privacy
    // address, which is why that address is expected twice.
    menu.Instagram();
    const std::vector<std::string> expected = {
        "mailto:help@example.test",
        "https://legal.example.test/legal/terms/" + host().options().packageName + ".app",
        "https://maker.example.test/privacy-policy/",
        "https://maker.example.test/privacy-policy/",
    };
    // Compares the whole list, so the order of the presses above matters and an extra opening
    // would fail too.
    EXPECT_EQ(host().links().opened(), expected);
}

}  // namespace
}  // namespace pw
