/*
 * Builds the settings popup and carries out its buttons: one flips the saved sound setting, the
 * others open addresses put together from the current build settings. The profile holds the sound
 * state and ShowSound copies it to the caption and icon, so the menu keeps no state of its own.
 * Each tap reaches the menu through a ComponentRef, and a missing profile, save manager or link
 * service makes the step that needs it do nothing.
 */
#include "ui/settings_submenu.h"

#include "core/build_settings.h"
#include "host/host_platform.h"
#include "persistence/player_profile_manager.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {
namespace {
// Null when there is no profile manager and also when the manager has no save to give, so callers
// check one pointer for both.
PlayerProfileSave* Profile() {
    auto* profiles = PlayerProfileManager::instance();
    return profiles != nullptr ? profiles->profileSave() : nullptr;
}
}  // namespace

void SettingsSubmenu::OnEnable() {
    // Refreshed at each enable, because the setting may have changed while the menu was hidden.
    ShowSound();
}

void SettingsSubmenu::ShowSound() {
    const PlayerProfileSave* profile = Profile();
    // With no profile to ask, the menu shows the sound as on.
    const bool on = profile == nullptr || profile->soundOn;
    if (auto* label = soundText.get()) {
        label->text = on ? "Sound is ON" : "Sound is OFF";
    }
    if (auto* image = soundButton.get()) {
        image->sprite = on ? soundOnSprite : soundOffSprite;
    }
}

void SettingsSubmenu::TurnSoundOnOff() {
    PlayerProfileSave* profile = Profile();
    // Nothing can be flipped without a profile, so neither a save is requested nor the display
    // touched.
    if (profile == nullptr) {
        return;
    }
    profile->soundOn = !profile->soundOn;
    if (auto* save = SaveManager::instance()) {
        save->RequestSave();
    }
    // Has to follow the flip, since ShowSound reads the new value back from the profile.
    ShowSound();
}

std::string SettingsSubmenu::ContactAddress() {
    return "mailto:" + BuildSettings::Current().supportEmail;
}

std::string SettingsSubmenu::TermsAddress() const {
    // The package name ends the path, so a package called game gives game.app. The base should
    // come without a closing slash, because the path begins with one.
    return BuildSettings::Current().legalSiteBase + "/legal/terms/" +
           loop().platform().PackageName() + ".app";
}

std::string SettingsSubmenu::PrivacyAddress() {
    return BuildSettings::Current().makerSiteBase + "/privacy-policy/";
}

void SettingsSubmenu::ContactUs() {
    Open(ContactAddress());
}

void SettingsSubmenu::TermsOfService() {
    Open(TermsAddress());
}

void SettingsSubmenu::PrivacyPolicy() {
    Open(PrivacyAddress());
}

void SettingsSubmenu::Open(const std::string& address) {
    // Links may be null, in which case the tap has no effect.
    if (auto* links = loop().platform().Links()) {
        links->OpenURL(address);
    }
}

SettingsSubmenu& BuildSettingsSubmenu(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "SettingsSubmenu");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 1000});
    Label& title = PopupLayout::Text(panel, "Title", "Settings", {0, 400}, {760, 100}, 48);
    // Made without a caption, as ShowSound writes it according to the setting.
    Button& sound = PopupLayout::TextButton(panel, "SoundButton", "", {0, 220}, {500, 110});
    Button& contact = PopupLayout::TextButton(panel, "ContactUsButton", "Contact us", {0, 60});
    Button& terms =
        PopupLayout::TextButton(panel, "TermsButton", "Terms of service", {0, -100}, {500, 110});
    Button& privacy =
        PopupLayout::TextButton(panel, "PrivacyButton", "Privacy policy", {0, -260}, {500, 110});
    Button& close = PopupLayout::CloseButton(panel);

    auto& menu = root.AddComponent<SettingsSubmenu>();
    PopupLayout::Attach(menu, panel, &overlay, &close);
    menu.title = &title;
    // ShowSound skips the caption and the icon while these references are empty, so an enable
    // before this point changes nothing.
    menu.soundText = PopupLayout::Caption(sound);
    menu.soundButton = sound.gameObject().GetComponent<Image>();
    const ComponentRef<SettingsSubmenu> ref(&menu);
    const auto bind = [ref](Button& button, void (SettingsSubmenu::*action)()) {
        // The listener copies the reference and the method pointer, so it stays valid after bind
        // and this function have ended. A tap after the menu is gone finds a null reference and is
        // ignored.
        button.onClick.AddListener([ref, action] {
            if (SettingsSubmenu* m = ref.get()) {
                (m->*action)();
            }
        });
    };
    bind(sound, &SettingsSubmenu::TurnSoundOnOff);
    bind(contact, &SettingsSubmenu::ContactUs);
    bind(terms, &SettingsSubmenu::TermsOfService);
    bind(privacy, &SettingsSubmenu::PrivacyPolicy);
    return menu;
}

void RegisterSettingsSubmenuTemplate() {
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::SettingsSubmenu),
        [](HostObject& parent) -> BasePopup& { return BuildSettingsSubmenu(parent); });
}

}  // namespace pw
