/*
 * Drives the built profile submenu through the shell fixture and compares the window's state, the
 * saved profile and the save counter. Open loads a given save and shows the submenu; the tests
 * then find widgets by path and type or tap as a player would. Complete gives a profile with
 * nothing missing, so a test changes just the field it is about. Name and e-mail edits must leave
 * the save counter alone, while storing an age must raise it.
 */
#include "ui/profile_window.h"

#include <gtest/gtest.h>

#include "persistence/player_profile_manager.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class ProfileWindowTest : public testing::ShellFixture {
  protected:
    // The template must be registered before ShowSubmenu asks for it by name, and the save and the
    // profile manager must be there before ProfileWindow::Start reads them. A failed ASSERT in
    // here ends only Open, not the test that called it.
    void Open(SaveObject save) {
        RegisterProfileSubmenuTemplate();
        LoadShell(std::move(save));
        CreateManager<PlayerProfileManager>("PlayerProfileManager");
        host().RunFrames(3);
        factory_ = &CreateFactory();
        menu_ = factory_->ShowSubmenu(kProfileSubmenuTemplate);
        ASSERT_NE(menu_, nullptr);
        host().RunFor(1);
        window_ = menu_->gameObject().GetComponentInChildren<ProfileWindow>();
        ASSERT_NE(window_, nullptr);
    }
    // Age 30 and gender 1 are both accepted, so Check ends at AllGood and opens no entry.
    static SaveObject Complete() {
        SaveObject save = SaveObject::CreateNew();
        save.playerProfile.age = 30;
        save.playerProfile.gender = 1;
        save.playerProfile.name = "Robin";
        save.playerProfile.email = "robin@example.test";
        return save;
    }
    // Paths start at the form, and both entries lie under it, as in AgePopup/MainPanel/OkButton.
    HostObject& Find(const std::string& path) {
        HostObject* o = menu_->gameObject().Find("MainPanel/Form/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Types into a field as a keyboard would and leaves it.
    void Edit(TextInput& input, const std::string& text) {
        input.Focus();
        // Emptied first, so that the typed text becomes the field's whole content.
        input.SetText("");
        input.Type(text);
        // Leaving the field is what runs the form's check; the window does not listen to single
        // keystrokes.
        input.EndEdit();
        host().RunFrames(1);
    }

    PopupFactory* factory_ = nullptr;
    BasePopup* menu_ = nullptr;
    ProfileWindow* window_ = nullptr;
};

// The labels are written only in the last branch of Check, so their texts also show that neither
// answer was missing.
TEST_F(ProfileWindowTest, AFullProfileOpensNoEntryAndShowsAgeAndGender) {
    Open(Complete());
    EXPECT_EQ(window_->currentStep, ProfileWindow::Step::AllGood);
    EXPECT_FALSE(Find("AgePopup").activeSelf());
    EXPECT_FALSE(Find("GenderPopup").activeSelf());
    EXPECT_EQ(window_->ageText->text, "30");
    EXPECT_EQ(window_->genderText->text, "M");
    EXPECT_EQ(window_->nameInput->text, "Robin");
}

// Each refused input gets its message and leaves the saved profile and the save counter as
// they were; each accepted one lands in the profile.
TEST_F(ProfileWindowTest, EveryFieldIsCheckedAsAFormWouldBe) {
    struct Case {
        const char* field;
        std::string typed;
        bool accepted;
        std::string message;
    };
    // One past the limit, paired with a case of exactly 40 that is accepted.
    const std::string tooLong(41, 'a');
    const std::vector<Case> cases{
        {"NameInput", "Sam", true, ""},
        {"NameInput", std::string(40, 'x'), true, ""},
        {"NameInput", tooLong, false, "A name has at most 40 characters."},
        {"NameInput", "   ", false, "Please enter your name."},
        {"NameInput", "Ali\tBaba", false, "A name is letters, digits and spaces."},
        // Forty characters of a script with two bytes each fit.
        {"NameInput",
         [] {
             // Makes 80 bytes but 40 code points, so a limit counted in bytes would refuse it.
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "\xC3\xA9";
             return s;
         }(),
         true, ""},
        {"EmailInput", "sam@example.test", true, ""},
        {"EmailInput", "sam.example.test", false, "That is not an e-mail address."},
        {"EmailInput", "sam@", false, "That is not an e-mail address."},
        {"EmailInput", "@example.test", false, "That is not an e-mail address."},
        {"EmailInput", "sam@example", false, "That is not an e-mail address."},
        {"EmailInput", "sam@@example.test", false, "That is not an e-mail address."},
        {"EmailInput", "sam smith@example.test", false, "That is not an e-mail address."},
        {"EmailInput", "sam@example..test", false, "That is not an e-mail address."},
    };
    Open(Complete());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        // A copy taken anew for each case: the cases share one window, so an accepted name stays
        // in the profile for those that follow.
        const PlayerProfileSave before = Saved().playerProfile;
        const std::int32_t counter = SaveManager::instance()->saveCounter;
        TextInput& input = *Find(c.field).GetComponent<TextInput>();
        Edit(input, c.typed);
        EXPECT_EQ(window_->formMessage->text, c.message);
        const std::string& stored = std::string(c.field) == "NameInput"
                                        ? Saved().playerProfile.name
                                        : Saved().playerProfile.email;
        if (c.accepted) {
            EXPECT_EQ(stored, c.typed);
        } else {
            // Both fields are compared, so a refused name that changed the e-mail, or the reverse,
            // would show up too.
            EXPECT_EQ(Saved().playerProfile.name, before.name);
            EXPECT_EQ(Saved().playerProfile.email, before.email);
            // The field shows what the profile holds again.
            EXPECT_EQ(input.text, stored);
        }
        // Holds for accepted input as well, since TakeField changes the profile without requesting
        // a save.
        EXPECT_EQ(SaveManager::instance()->saveCounter, counter);
    }
}

// Only the age is missing here, so a valid one leads straight to AllGood without the gender entry.
TEST_F(ProfileWindowTest, AnAgeOutOfRangeKeepsOkLockedAndChangesNothing) {
    SaveObject save = Complete();
    save.playerProfile.age = -1;
    Open(save);
    EXPECT_EQ(window_->currentStep, ProfileWindow::Step::NeedAge);
    ASSERT_TRUE(Find("AgePopup").activeSelf());
    auto& input = *Find("AgePopup/MainPanel/AgeInput").GetComponent<TextInput>();
    auto& ok = *Find("AgePopup/MainPanel/OkButton").GetComponent<Button>();
    EXPECT_EQ(input.text, "?");
    EXPECT_FALSE(ok.interactable);
    // 12 and 110 lie just outside the range, the empty text holds no number, and 4000000000 is
    // above the int32 maximum of 2147483647, so parsing fails instead of wrapping.
    for (const std::string typed : {"12", "110", "", "4000000000"}) {
        SCOPED_TRACE(typed);
        const std::int32_t counter = SaveManager::instance()->saveCounter;
        Edit(input, typed);
        EXPECT_EQ(input.text, "?");
        EXPECT_FALSE(ok.interactable);
        EXPECT_EQ(Saved().playerProfile.age, -1);
        EXPECT_EQ(SaveManager::instance()->saveCounter, counter);
        EXPECT_EQ(Find("AgePopup/MainPanel/Message").GetComponent<Label>()->text,
                  "An age is a number from 13 to 109.");
    }
    const std::int32_t counter = SaveManager::instance()->saveCounter;
    // The lowest age accepted. It is stored when editing ends, before ok is tapped; the tap then
    // checks again, which fills the age label, and closes the entry.
    Edit(input, "13");
    EXPECT_TRUE(ok.interactable);
    EXPECT_EQ(Saved().playerProfile.age, 13);
    EXPECT_GT(SaveManager::instance()->saveCounter, counter);
    host().Click(ok.gameObject());
    host().RunFrames(1);
    EXPECT_FALSE(Find("AgePopup").activeSelf());
    EXPECT_EQ(window_->currentStep, ProfileWindow::Step::AllGood);
    EXPECT_EQ(window_->ageText->text, "13");
}

TEST_F(ProfileWindowTest, ResettingTheGenderAsksForItAgain) {
    Open(Complete());
    window_->ResetGender();
    host().RunFrames(1);
    EXPECT_EQ(Saved().playerProfile.gender, -1);
    ASSERT_TRUE(Find("GenderPopup").activeSelf());
    // Female is option 1, so the tap stores 2.
    host().Click(Find("GenderPopup/MainPanel/Female"));
    host().RunFor(1);
    EXPECT_EQ(Saved().playerProfile.gender, 2);
    // Yes is hidden until an option is chosen, so the choice has to come first.
    host().Click(Find("GenderPopup/MainPanel/OkNotOk/Yes"));
    host().RunFrames(1);
    EXPECT_FALSE(Find("GenderPopup").activeSelf());
    EXPECT_EQ(window_->genderText->text, "F");
}

}  // namespace
}  // namespace pw
