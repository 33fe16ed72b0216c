// The main menu as a person's finger meets it: every button on screen can be pressed, and an
// open popup covers all of them but its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/prize_progress.h"
#include "host/screen_space.h"
#include "main_menu_fixture.h"
#include "slots/lucky_slots_machine.h"
#include "ui/options_menu.h"
#include "ui/popup_factory.h"
#include "ui/profile_window.h"
#include "ui/settings_submenu.h"
#include "ui/victory_popup_behaviour.h"
#include "ui/window_factory.h"
#include "wheel/feature_button.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw {
namespace {

class MainMenuInputTest : public testing::MainMenuFixture {
  protected:
    // The base class goes first, because StartMainMenu already uses the host and its loop. An
    // ASSERT that fails in StartMainMenu returns from that function alone, but googletest then
    // skips the test body, so the tests can use canvas_ without checking it for null.
    void SetUp() override {
        MainMenuFixture::SetUp();
        StartMainMenu("main menu input test, not a secret");
    }

    // The buttons a person sees: switched on, outside the popups.
    std::vector<Button*> ShownButtons() const {
        std::vector<Button*> out;
        HostObject& popups = PopupFactory::instance()->gameObject();
        for (Button* b : canvas_->GetComponentsInChildren<Button>()) {
            bool inPopup = false;
            // Climbs from the button to the root; meeting the popup factory's object on the way
            // means the button belongs to a popup.
            for (const HostObject* o = &b->gameObject(); o != nullptr; o = o->parent()) {
                inPopup |= o == &popups;
            }
            if (!inPopup) {
                out.push_back(b);
            }
        }
        return out;
    }
    // Gives paths and not a count, so that comparing with an empty list prints which buttons
    // failed.
    std::vector<std::string> Unreachable(const std::vector<Button*>& buttons) {
        std::vector<std::string> out;
        for (Button* b : buttons) {
            if (!host().CanPress(b->gameObject())) {
                out.push_back(b->gameObject().Path());
            }
        }
        return out;
    }
    // The opposite question, for a screen that should be covered: a single button that still takes
    // a press shows up here by its path.
    std::vector<std::string> Reachable(const std::vector<Button*>& buttons) {
        std::vector<std::string> out;
        for (Button* b : buttons) {
            if (host().CanPress(b->gameObject())) {
                out.push_back(b->gameObject().Path());
            }
        }
        return out;
    }
    // The first open victory popup, or null when there is none, which lets it serve as the
    // condition of a wait.
    VictoryPopupBehaviour* OpenVictory() const {
        for (BasePopup* p : PopupFactory::instance()->activePopups()) {
            if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(p)) {
                return v;
            }
        }
        return nullptr;
    }
};

TEST_F(MainMenuInputTest, EveryButtonOnTheWheelScreenCanBePressedUntilAWinCoversThem) {
    // Kept for the whole test: the same buttons are tried again once the popup is open.
    const std::vector<Button*> shown = ShownButtons();
    // Without a minimum, an empty screen would pass, as no buttons means none that are
    // unreachable.
    ASSERT_GE(shown.size(), 5u);  // the spin button and the feature bar at least
    EXPECT_EQ(Unreachable(shown), std::vector<std::string>{});

    SpinningWheel* wheel = SpinningWheel::instance();
    host().Click(wheel->spinButton->gameObject());
    // The popup comes up some time after the click, so the test runs the host until it is there,
    // for at most 30 seconds of its time.
    ASSERT_TRUE(host().RunUntil([&] { return OpenVictory() != nullptr; }, 30));
    host().RunFor(1);
    VictoryPopupBehaviour* victory = OpenVictory();
    EXPECT_EQ(Reachable(shown), std::vector<std::string>{});
    EXPECT_TRUE(host().CanPress(victory->okAction->gameObject()));
    // A tap on the spin button lands on the backdrop: no second spin under the win.
    host().Click(wheel->spinButton->gameObject());
    host().RunFrames(2);
    EXPECT_FALSE(wheel->spinInProgress());
    // The same pointer as before: the tap neither closed the popup nor put another in its place.
    EXPECT_EQ(OpenVictory(), victory);

    host().Click(victory->okAction->gameObject());
    host().RunFor(2);
    EXPECT_EQ(OpenVictory(), nullptr);
    // Collected afresh, so buttons that appeared since the start are tested too.
    EXPECT_EQ(Unreachable(ShownButtons()), std::vector<std::string>{});
}

TEST_F(MainMenuInputTest, EveryButtonOfTheSlotsScreenCanBePressed) {
    HostObject* entry = FeatureEntry(ScreenEnum::LuckySlots);
    ASSERT_NE(entry, nullptr);
    host().Click(*entry);
    // `true` also finds objects that are switched off, so the machine is found even if its window
    // is not showing yet. The wait below then holds the checks back until its buttons are on.
    auto* machine = canvas_->GetComponentInChildren<LuckySlotsMachine>(true);
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(host().RunUntil([machine] { return machine->buttonsOn(); }, 30));
    host().RunFor(1);
    EXPECT_EQ(WindowFactory::instance()->lastActiveScreen, ScreenEnum::LuckySlots);
    EXPECT_EQ(Unreachable(ShownButtons()), std::vector<std::string>{});
    // These three are named because ShownButtons passes over a button that is switched off, so the
    // check above would not notice one of them missing.
    for (Button* b :
         {machine->spinButton.get(), machine->secondSpinButton.get(), machine->closeButton.get()}) {
        EXPECT_TRUE(host().CanPress(b->gameObject())) << b->gameObject().Path();
    }
}

TEST_F(MainMenuInputTest, TheBonusMeterOfThePayoutsScreenCanBePressed) {
    HostObject* entry = FeatureEntry(ScreenEnum::Payouts);
    ASSERT_NE(entry, nullptr);
    host().Click(*entry);
    host().RunFor(2);
    ASSERT_EQ(WindowFactory::instance()->lastActiveScreen, ScreenEnum::Payouts);
    // Without `true` only an active meter is found, so null here also means that the screen did
    // not show it.
    auto* meter = canvas_->GetComponentInChildren<PrizeProgress>();
    ASSERT_NE(meter, nullptr);
    // Asked first, so that a failure tells a button that is switched off from one that something
    // covers.
    ASSERT_TRUE(meter->watchButton->interactable);
    EXPECT_TRUE(host().CanPress(meter->watchButton->gameObject()));
    // The feature bar has to stay within reach on this screen too, or the player could not leave
    // it by the bar.
    for (FeatureButton* button : canvas_->GetComponentsInChildren<FeatureButton>()) {
        EXPECT_TRUE(host().CanPress(button->gameObject())) << button->gameObject().Path();
    }
}

// The main menu holds every screen: each one of the bar opens its window, and the header's
// settings button opens the options menu, whose settings and profile open inside it.
TEST_F(MainMenuInputTest, EveryScreenIsReachableFromTheMainMenu) {
    std::vector<ScreenEnum> opened;
    std::vector<FeatureButton*> buttons = canvas_->GetComponentsInChildren<FeatureButton>();
    ASSERT_FALSE(buttons.empty());
    // The first screen is the one shown: it is pressed again last.
    std::rotate(buttons.begin(), buttons.begin() + 1, buttons.end());
    // With buttons A, B and C the presses go B, C, A, so each one has to change the screen.
    // Pressing A first would prove nothing, as its screen is already the active one.
    for (FeatureButton* button : buttons) {
        {
            // Looked up just for the failure message: whatever receives a press at the button's
            // position is what covers it.
            HostObject* r = PointerReceiverAt(loop(), ScreenPosition(button->gameObject()));
            ASSERT_TRUE(host().CanPress(button->gameObject()))
                << button->gameObject().Path() << " covered by " << (r ? r->Path() : "nothing")
                << " popups " << PopupFactory::instance()->activePopups().size();
        }
        host().Click(button->gameObject());
        host().RunFor(2);
        opened.push_back(WindowFactory::instance()->lastActiveScreen);
        EXPECT_EQ(opened.back(), button->index) << button->gameObject().Path();
        // A screen may greet with a popup (the offerwall's onboarding): closed as a person
        // closes it.
        for (BasePopup* popup : PopupFactory::instance()->activePopups()) {
            // A popup with no close button, or with one that is covered, is left open. If it hides
            // the next button of the bar, the CanPress check of the next round fails and names
            // what is in the way.
            if (Button* close = popup->closeButton.get();
                close != nullptr && host().CanPress(close->gameObject())) {
                host().Click(close->gameObject());
                host().RunFor(1);
            }
        }
    }
    // Counts presses, one per button of the bar; that each opened its own screen is checked in the
    // loop. A new value before MaxFeatures needs a button on the bar, or this fails.
    EXPECT_EQ(opened.size(), static_cast<std::size_t>(ScreenEnum::MaxFeatures) - 1);

    HostObject* settings = canvas_->Find("Header/SettingsButton");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(host().CanPress(*settings));
    host().Click(*settings);
    host().RunFor(1);
    auto* factory = PopupFactory::instance();
    ASSERT_FALSE(factory->activePopups().empty());
    // The newest popup is at the back of the list.
    auto* menu = dynamic_cast<OptionsMenuBehavior*>(factory->activePopups().back());
    ASSERT_NE(menu, nullptr);
    // Presses a button of the menu's main panel and gives back the popup then on top. It returns a
    // value, so it cannot use ASSERT; it records the failure and returns null, and the caller's
    // own ASSERT ends the test.
    const auto openFromMenu = [&](const char* button) -> BasePopup* {
        HostObject* b = menu->gameObject().Find(std::string("MainPanel/") + button);
        EXPECT_NE(b, nullptr) << button;
        if (b == nullptr || !host().CanPress(*b)) {
            ADD_FAILURE() << button << " cannot be pressed";
            return nullptr;
        }
        host().Click(*b);
        host().RunFor(1);
        return factory->activePopups().back();
    };
    BasePopup* submenu = openFromMenu("SettingsButton");
    // If the press opened nothing, the top popup is still the menu and the cast gives null.
    ASSERT_NE(dynamic_cast<SettingsSubmenu*>(submenu), nullptr);
    host().Click(submenu->closeButton->gameObject());
    host().RunFor(1);
    // Closing the settings must uncover the menu and not close it as well, since the profile is
    // opened from it next.
    EXPECT_EQ(factory->activePopups().back(), menu);
    submenu = openFromMenu("ProfileButton");
    ASSERT_NE(submenu, nullptr);
    // The profile is recognised by the window inside the popup, not by the popup's own type.
    EXPECT_NE(submenu->gameObject().GetComponentInChildren<ProfileWindow>(), nullptr);
    host().Click(submenu->closeButton->gameObject());
    host().RunFor(1);
    host().Click(menu->closeButton->gameObject());
    host().RunFor(1);
    EXPECT_TRUE(factory->activePopups().empty());
    // The closed menu is switched off and not destroyed, so `menu` can still be used here and
    // compared below.
    EXPECT_FALSE(menu->gameObject().activeSelf());
    // Shown again, it opens again.
    host().Click(*settings);
    host().RunFor(1);
    ASSERT_FALSE(factory->activePopups().empty());
    // The same object comes back: the menu is reused, not built a second time.
    EXPECT_EQ(factory->activePopups().back(), menu);
}

}  // namespace
}  // namespace pw
