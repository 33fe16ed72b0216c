#pragma once

#include <string>

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// The settings submenu of the options menu: the sound switch and the outside links (support
// e-mail, terms, privacy policy), whose addresses come from the settings file.
class SettingsSubmenu : public BasePopup {
  public:
    ComponentRef<Label> title;
    ComponentRef<Label> soundText;
    ComponentRef<Image> soundButton;
    std::string soundOnSprite = "sound_on";
    std::string soundOffSprite = "sound_off";

    void ShowSound();
    void TurnSoundOnOff();
    void ContactUs();
    void TermsOfService();
    void PrivacyPolicy();
    void Facebook() { PrivacyPolicy(); }
    void Twitter() { PrivacyPolicy(); }
    void Instagram() { PrivacyPolicy(); }

    // The addresses the links open.
    static std::string ContactAddress();
    std::string TermsAddress() const;
    static std::string PrivacyAddress();

  protected:
    void OnEnable() override;
    void CleanUp() override {}

  private:
    void Open(const std::string& address);
};

SettingsSubmenu& BuildSettingsSubmenu(HostObject& parent);
// Makes the factory's "SettingsSubmenu" template this one.
void RegisterSettingsSubmenuTemplate();

}  // namespace pw
