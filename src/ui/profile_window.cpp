/*
 * Runs the profile form: it checks what the player types, writes accepted values to the
 * PlayerProfileManager and opens an entry for a missing age or gender. BuildProfileSubmenu creates
 * the objects and wires the taps. ProfileWindow::Check then picks the step from the stored
 * profile, so the profile, not the widgets, decides what is shown. The age and gender entries
 * store their value themselves, and their closing buttons come back through CloseEntry, which
 * checks again. Listeners hold a ComponentRef and test it on each call, as the component may be
 * gone by then.
 */
#include "ui/profile_window.h"

#include <charconv>

#include "core/animation_curve_holder.h"
#include "host/tween.h"
#include "persistence/player_profile_manager.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {
namespace {

// Looked up on each use rather than kept; callers handle null, so the form still comes up when
// there is no manager.
PlayerProfileManager* Profile() {
    return PlayerProfileManager::instance();
}

void RequestSave() {
    if (auto* saves = SaveManager::instance()) {
        saves->RequestSave();
    }
}

// Characters, not bytes: a name in any script gets the same room.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes have 10 as their top bits and are not counted, so a two-byte
        // character adds one, not two.
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

bool HasControlCharacter(const std::string& text) {
    // Unsigned matters: with a signed char, bytes from 0x80 up would be negative, fall below 0x20
    // and make names with non-ASCII letters fail.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

void SetShown(const std::weak_ptr<HostObject>& object, bool on) {
    if (auto o = object.lock()) {
        o->SetActive(on);
    }
}

}  // namespace

std::optional<std::string> ProfileForm::NameProblem(const std::string& name) {
    // Also true for an empty text, which has no character to find.
    if (name.find_first_not_of(' ') == std::string::npos) {
        return "Please enter your name.";
    }
    if (CodePoints(name) > kMaxNameCharacters) {
        return "A name has at most " + std::to_string(kMaxNameCharacters) + " characters.";
    }
    // A name of tabs alone gets past the first check, which looks for spaces only, and stops here.
    if (HasControlCharacter(name)) {
        return "A name is letters, digits and spaces.";
    }
    return std::nullopt;
}

std::optional<std::string> ProfileForm::EmailProblem(const std::string& email) {
    const std::string problem = "That is not an e-mail address.";
    const auto at = email.find('@');
    // The missing @ is ruled out before at + 1 is used. Nothing before the @, or a second one
    // after it, also fails here.
    if (email.size() > kMaxEmailCharacters || at == std::string::npos || at == 0 ||
        email.find('@', at + 1) != std::string::npos || HasControlCharacter(email) ||
        email.find(' ') != std::string::npos) {
        return problem;
    }
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (domain.empty() || dot == std::string::npos || dot == 0 || dot + 1 == domain.size() ||
        domain.find("..") != std::string::npos || domain.front() == '.') {
        return problem;
    }
    return std::nullopt;
}

std::optional<std::int32_t> ProfileForm::ParseAge(const std::string& text) {
    std::int32_t age = 0;
    const char* end = text.data() + text.size();
    // An overflow is reported rather than wrapped, so 4000000000 is refused. Parsing stops at the
    // first character that is no digit, so "12a" leaves ptr short of end and is refused too.
    const auto [ptr, ec] = std::from_chars(text.data(), end, age);
    if (text.empty() || ec != std::errc{} || ptr != end || !PlayerProfileManager::IsAgeValid(age) ||
        age > 109) {
        return std::nullopt;
    }
    return age;
}

const std::string& ProfileForm::AgeProblem() {
    static const std::string text = "An age is a number from 13 to 109.";
    return text;
}

void OkNotOk::SetOk(bool isOk) {
    SetShown(ok, isOk);
    SetShown(notOk, !isOk);
}

// Wires the input and sets its first state from the stored age: 30 shows as "30" with ok unlocked,
// while -1 or a missing profile shows "?" with ok locked.
void AgeSelection::Start() {
    if (TextInput* input = ageInput.get()) {
        input->digitsOnly = true;
        const ComponentRef<AgeSelection> self(this);
        input->onEndEdit.AddListener([self](const std::string& text) {
            if (AgeSelection* s = self.get()) {
                s->OnEdited(text);
            }
        });
    }
    if (Button* ok = okButton.get()) {
        ok->interactable = false;
    }
    ageNumber = Profile() != nullptr ? Profile()->GetAge() : -1;
    if (TextInput* input = ageInput.get()) {
        const bool valid = PlayerProfileManager::IsAgeValid(ageNumber) && ageNumber <= 109;
        // "?" is shown, not typed: the field takes digits only.
        input->text = valid ? std::to_string(ageNumber) : "?";
        if (Button* ok = okButton.get()) {
            ok->interactable = valid;
        }
    }
}

// A refused text returns before ageNumber and the profile are touched, so both stay as they were.
// An accepted one is stored as soon as editing ends, without waiting for ok.
void AgeSelection::OnEdited(const std::string& text) {
    const std::optional<std::int32_t> age = ProfileForm::ParseAge(text);
    if (Label* l = message.get()) {
        l->text = age ? "" : ProfileForm::AgeProblem();
    }
    if (!age) {
        if (TextInput* input = ageInput.get()) {
            input->text = "?";
        }
        if (Button* ok = okButton.get()) {
            ok->interactable = false;
        }
        return;
    }
    ageNumber = *age;
    if (Button* ok = okButton.get()) {
        ok->interactable = true;
    }
    if (auto* profile = Profile()) {
        profile->SetAge(*age);
        RequestSave();
    }
}

// Here which is a position in genders, not the stored gender value. A position outside the list
// shrinks all the options and still shows the tick.
void GenderSelection::SelectOption(std::int32_t which) {
    const EasingCurve curve = AnimationCurveHolder::GetCurve(CurveTemplates::PopupAnimation);
    for (std::size_t i = 0; i < genders.size(); ++i) {
        if (auto option = genders[i].lock()) {
            const float to = static_cast<std::int32_t>(i) == which ? 1.1f : 0.9f;
            // Starting from the present scale lets a second choice made during the animation go on
            // from there instead of jumping.
            const Vec3 from = option->rect().localScale;
            StartRoutine(Tween::Scale(option->weak_from_this(), from, {to, to, 1}, 0.3f, curve));
        }
    }
    if (OkNotOk* tick = okNotOk.get()) {
        tick->SetOk(true);
    }
}

// Passes the value on as it is; Check accepts 1 and 2 and treats any other value as missing.
void SetGender::Setgender(std::int32_t gender) {
    if (auto* profile = Profile()) {
        profile->SetGender(gender);
        RequestSave();
    }
}

// Check opens the entry that is needed, if any. The text fields are filled in either case, so they
// are ready when the entry closes.
void ProfileWindow::Start() {
    Check();
    auto* profile = Profile();
    const ComponentRef<ProfileWindow> self(this);
    if (TextInput* name = nameInput.get()) {
        name->SetText(profile != nullptr ? profile->GetName() : "");
        name->onEndEdit.AddListener([self](const std::string& text) {
            if (ProfileWindow* w = self.get()) {
                w->OnNameEdited(text);
            }
        });
    }
    if (TextInput* email = emailInput.get()) {
        email->SetText(profile != nullptr ? profile->GetEmail() : "");
        email->onEndEdit.AddListener([self](const std::string& text) {
            if (ProfileWindow* w = self.get()) {
                w->OnEmailEdited(text);
            }
        });
    }
}

void ProfileWindow::Say(const std::string& text) {
    if (Label* l = formMessage.get()) {
        l->text = text;
    }
}

namespace {

using Getter = std::string (PlayerProfileManager::*)() const;
using Setter = void (PlayerProfileManager::*)(const std::string&);

// Stores the typed text when the form takes it, else the field shows the profile's again;
// returns the message to show.
std::string TakeField(TextInput* input, const std::string& text,
                      const std::optional<std::string>& problem, Getter get, Setter set) {
    // Getter and setter come as member pointers so that name and e-mail share this path. Only the
    // profile changes here; unlike age and gender, no save is requested.
    auto* profile = Profile();
    if (problem) {
        if (input != nullptr && profile != nullptr) {
            input->text = (profile->*get)();
        }
        return *problem;
    }
    if (profile != nullptr) {
        (profile->*set)(text);
    }
    return "";
}

}  // namespace

void ProfileWindow::OnNameEdited(const std::string& text) {
    Say(TakeField(nameInput.get(), text, ProfileForm::NameProblem(text),
                  &PlayerProfileManager::GetName, &PlayerProfileManager::SetName));
}

void ProfileWindow::OnEmailEdited(const std::string& text) {
    Say(TakeField(emailInput.get(), text, ProfileForm::EmailProblem(text),
                  &PlayerProfileManager::GetEmail, &PlayerProfileManager::SetEmail));
}

// Picks the first missing answer, age before gender, so one call opens at most one entry, and it
// leaves closing to CloseEntry. With age 30 and gender -1 it ends at NeedGender, and both labels
// keep their old text, as they are written only when both answers are there. With no profile the
// step stays as it was.
void ProfileWindow::Check() {
    auto* profile = Profile();
    if (profile == nullptr) {
        return;
    }
    if (!profile->IsAgeValid()) {
        currentStep = Step::NeedAge;
        SetShown(agePopup, true);
    } else if (profile->GetGender() != 1 && profile->GetGender() != 2) {
        currentStep = Step::NeedGender;
        SetShown(genderPopup, true);
    } else {
        if (Label* age = ageText.get()) {
            age->text = std::to_string(profile->GetAge());
        }
        if (Label* gender = genderText.get()) {
            gender->text = profile->GetGender() == 1 ? "M" : "F";
        }
        currentStep = Step::AllGood;
    }
}

// The order lets the Later button work: while the gender is missing, Check switches the gender
// entry on again, and hiding it afterwards is what closes it. When the age entry closes, Check may
// open the gender entry, and only the age entry is then hidden.
void ProfileWindow::CloseEntry(const std::weak_ptr<HostObject>& entry) {
    Check();
    SetShown(entry, false);
}

// The age is overwritten before the check, or the old one would still pass; -1 is not a valid age,
// so Check opens the age entry.
void ProfileWindow::ResetAge() {
    if (auto* profile = Profile()) {
        profile->SetAge(-1);
        RequestSave();
    }
    Check();
}

// Works like ResetAge, but the gender entry opens only when the age is valid, since Check asks for
// the age first.
void ProfileWindow::ResetGender() {
    if (auto* profile = Profile()) {
        profile->SetGender(-1);
        RequestSave();
    }
    Check();
}

void ProfileWindow::ActivateName() {
    if (TextInput* name = nameInput.get()) {
        name->Focus();
    }
}

void ProfileWindow::ActivateEmail() {
    if (TextInput* email = emailInput.get()) {
        email->Focus();
    }
}

namespace {

TextInput& Input(HostObject& parent, const std::string& name, Vec2 at) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchoredPosition = at;
    o.rect().sizeDelta = {700, 100};
    o.AddComponent<Image>().sprite = "input_field";
    return o.AddComponent<TextInput>();
}

// Ties a tap to the window through a ref, so a button that outlives the window does nothing.
template <class F>
void OnTap(Button& button, ComponentRef<ProfileWindow> window, F action) {
    button.onClick.AddListener([window, action] {
        if (ProfileWindow* w = window.get()) {
            action(*w);
        }
    });
}

}  // namespace

// Creates the whole tree and returns it with its root still switched off. Later children draw over
// earlier ones, so the two entries are created after the form's own fields and cover them.
OptionsSubmenu& BuildProfileSubmenu(HostObject& parent) {
    FrameLoop& loop = parent.loop();
    HostObject& root = PopupLayout::Root(parent, "ProfileSubmenu");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {960, 1300});
    auto& submenu = root.AddComponent<OptionsSubmenu>();
    submenu.title = &PopupLayout::Text(panel, "Title", "Profile", {0, 580}, {800, 100}, 56);
    PopupLayout::Attach(submenu, panel, &overlay, &PopupLayout::CloseButton(panel));

    HostObject& form = loop.CreateObject("Form", &panel);
    // ProfileWindow::Start uses the inputs and both entries, so the form stays off until the last
    // of them is set.
    form.SetActive(false);
    auto& window = form.AddComponent<ProfileWindow>();
    const ComponentRef<ProfileWindow> ref(&window);
    window.ageText = &PopupLayout::Text(form, "AgeText", "", {-200, 380}, {300, 80});
    window.genderText = &PopupLayout::Text(form, "GenderText", "", {200, 380}, {300, 80});
    OnTap(PopupLayout::TextButton(form, "ResetAgeButton", "Age", {-200, 260}, {300, 100}), ref,
          [](ProfileWindow& w) { w.ResetAge(); });
    OnTap(PopupLayout::TextButton(form, "ResetGenderButton", "Gender", {200, 260}, {300, 100}), ref,
          [](ProfileWindow& w) { w.ResetGender(); });
    window.nameInput = &Input(form, "NameInput", {0, 100});
    window.emailInput = &Input(form, "EmailInput", {0, -40});
    window.formMessage = &PopupLayout::Text(form, "FormMessage", "", {0, -160}, {860, 80}, 32);

    // The age entry, over the form.
    HostObject& ageEntry = PopupLayout::Root(form, "AgePopup");
    // No listener is added to this backdrop, so a tap beside the panel does not close the entry.
    PopupLayout::Overlay(ageEntry);
    HostObject& agePanel = PopupLayout::Panel(ageEntry, {800, 600});
    PopupLayout::Text(agePanel, "Title", "How old are you?", {0, 200}, {700, 80}, 44);
    auto& age = ageEntry.AddComponent<AgeSelection>();
    age.ageInput = &Input(agePanel, "AgeInput", {0, 60});
    age.message = &PopupLayout::Text(agePanel, "Message", "", {0, -60}, {700, 60}, 30);
    Button& ageOk = PopupLayout::TextButton(agePanel, "OkButton", "Ok", {0, -200});
    age.okButton = &ageOk;
    window.agePopup = ageEntry.weak_from_this();
    OnTap(ageOk, ref, [](ProfileWindow& w) { w.CloseEntry(w.agePopup); });

    // The gender entry: male is 1, female 2.
    HostObject& genderEntry = PopupLayout::Root(form, "GenderPopup");
    PopupLayout::Overlay(genderEntry);
    HostObject& genderPanel = PopupLayout::Panel(genderEntry, {800, 600});
    auto& gender = genderEntry.AddComponent<GenderSelection>();
    auto& store = genderEntry.AddComponent<SetGender>();
    const ComponentRef<GenderSelection> genderRef(&gender);
    const ComponentRef<SetGender> storeRef(&store);
    // Position and stored value differ by one: Male is option 0 and stores 1, Female is option 1
    // and stores 2. The options must be added in this order, because SelectOption compares its
    // argument with the position in genders.
    for (std::int32_t i = 0; i < 2; ++i) {
        Button& option =
            PopupLayout::TextButton(genderPanel, i == 0 ? "Male" : "Female", i == 0 ? "M" : "F",
                                    {i == 0 ? -180.0f : 180.0f, 80}, {300, 200});
        gender.genders.push_back(option.gameObject().weak_from_this());
        option.onClick.AddListener([genderRef, storeRef, i] {
            if (genderRef) {
                genderRef->SelectOption(i);
            }
            if (storeRef) {
                storeRef->Setgender(i + 1);
            }
        });
    }
    HostObject& tick = loop.CreateObject("OkNotOk", &genderPanel);
    auto& okNotOk = tick.AddComponent<OkNotOk>();
    okNotOk.ok = PopupLayout::TextButton(tick, "Yes", "Ok", {-150, -200}, {260, 100})
                     .gameObject()
                     .weak_from_this();
    okNotOk.notOk = PopupLayout::TextButton(tick, "No", "Later", {150, -200}, {260, 100})
                        .gameObject()
                        .weak_from_this();
    gender.okNotOk = &okNotOk;
    // Both buttons run the same action. A choice is stored when its option is tapped, so Ok has
    // nothing left to store and Later leaves the gender as it is.
    for (const auto& weak : {okNotOk.ok, okNotOk.notOk}) {
        if (auto button = weak.lock()) {
            OnTap(*button->GetComponent<Button>(), ref,
                  [](ProfileWindow& w) { w.CloseEntry(w.genderPopup); });
        }
    }
    window.genderPopup = genderEntry.weak_from_this();
    form.SetActive(true);
    return submenu;
}

// Has to run before the factory is asked for this name. The lambda spells out its return type
// because a deduced one would drop the reference and return the submenu by value.
void RegisterProfileSubmenuTemplate() {
    PopupFactory::RegisterTemplate(
        std::string(kProfileSubmenuTemplate),
        [](HostObject& parent) -> BasePopup& { return BuildProfileSubmenu(parent); });
}

}  // namespace pw
