#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/widgets.h"
#include "ui/options_menu.h"

namespace pw {

// What a form says of a text the player typed: none when it is fine, else the message shown.
struct ProfileForm {
    static constexpr std::size_t kMaxNameCharacters = 40;
    static constexpr std::size_t kMaxEmailCharacters = 254;

    static std::optional<std::string> NameProblem(const std::string& name);
    static std::optional<std::string> EmailProblem(const std::string& email);
    // The age typed, when it is a number in range.
    static std::optional<std::int32_t> ParseAge(const std::string& text);
    static const std::string& AgeProblem();
};

// Shows one of two objects: the tick once a choice is made, the cross before.
class OkNotOk : public Component {
  public:
    std::weak_ptr<HostObject> ok, notOk;
    void SetOk(bool isOk);

  protected:
    void Start() override { SetOk(false); }
};

// The age entry: digits only; ok is enabled once the number is an age in range, which is then
// stored and saved; anything else shows "?".
class AgeSelection : public Component {
  public:
    ComponentRef<TextInput> ageInput;
    ComponentRef<Button> okButton;
    ComponentRef<Label> message;
    std::int32_t ageNumber = -1;

    void OnEdited(const std::string& text);

  protected:
    void Start() override;
};

// The gender entry: the chosen option grows, the others shrink, and ok shows.
class GenderSelection : public Component {
  public:
    ComponentRef<OkNotOk> okNotOk;
    std::vector<std::weak_ptr<HostObject>> genders;
    void SelectOption(std::int32_t which);
};

class SetGender : public Component {
  public:
    void Setgender(std::int32_t gender);
};

// The profile screen: age, gender, name and e-mail. A missing age or gender opens its entry;
// a name or e-mail that is not one is refused with a message and leaves the profile as it was.
class ProfileWindow : public Component {
  public:
    enum class Step : std::int32_t { NeedFb = 0, NeedAge = 1, NeedGender = 2, AllGood = 3 };

    std::weak_ptr<HostObject> agePopup, genderPopup;
    ComponentRef<TextInput> nameInput, emailInput;
    ComponentRef<Label> ageText, genderText, formMessage;
    Step currentStep = Step::AllGood;

    void Check();
    void ResetAge();
    void ResetGender();
    void ActivateName();
    void ActivateEmail();
    void OnNameEdited(const std::string& text);
    void OnEmailEdited(const std::string& text);
    // The age or gender entry's ok: the check again, then the entry closes.
    void CloseEntry(const std::weak_ptr<HostObject>& entry);

  protected:
    void Start() override;

  private:
    void Say(const std::string& text);
};

// The profile submenu, registered under this name.
inline constexpr std::string_view kProfileSubmenuTemplate = "ProfileSubmenu";
OptionsSubmenu& BuildProfileSubmenu(HostObject& parent);
void RegisterProfileSubmenuTemplate();

}  // namespace pw
