/*
 * Checks the bottom bar's labels, highlight and click lock by listening to the same notifications
 * as the buttons. The fixture registers before a test builds its buttons and records each
 * announced screen in opened_, so the announcement made by the Cards button at start is caught
 * too. Tests that count clicks clear the list first; after that an accepted click adds one entry
 * and a refused one adds none.
 */
#include "wheel/feature_button.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/screen_window.h"
#include "ui/window_factory.h"
#include "wheel/wheel_test_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

class FeatureButtonTest : public testing::WheelFixture {
  protected:
    void SetUp() override {
        WheelFixture::SetUp();
        GlobalCallbacks::ScreenOpenedDlg.Register(this, &FeatureButtonTest::OnScreenOpened);
    }
    void TearDown() override {
        // The notification is global and would otherwise keep calling a fixture that no longer
        // exists.
        GlobalCallbacks::ScreenOpenedDlg.Unregister(this, &FeatureButtonTest::OnScreenOpened);
        WheelFixture::TearDown();
    }
    void OnScreenOpened(ScreenEnum screen) { opened_.push_back(screen); }

    // The windows of every feature, switched by a window factory, as the main menu has them.
    WindowFactory& CreateWindows() {
        HostObject& object = loop().CreateObject("WindowFactory", canvas_);
        // Kept off until the window list and the reset position are set, so that the factory does
        // not start without them.
        object.SetActive(false);
        HostObject& container = loop().CreateObject("Windows", canvas_);
        HostObject& reset = loop().CreateObject("ResetTransform", &container);
        std::vector<ComponentRef<ScreenWindow>> list;
        // The screens 1 to 6 are those of the six buttons in the bar.
        for (int i = 1; i < 7; ++i) {
            HostObject& root = loop().CreateObject("Window" + std::to_string(i), &container);
            root.SetActive(false);
            HostObject& panel = loop().CreateObject("MainPanel", &root);
            auto& window = root.AddComponent<ScreenWindow>();
            window.mainPanel = panel.weak_from_this();
            window.index = static_cast<ScreenEnum>(i);
            list.emplace_back(&window);
        }
        auto& factory = object.AddComponent<WindowFactory>();
        factory.screenWindows = list;
        factory.resetTransform = reset.weak_from_this();
        object.SetActive(true);
        return factory;
    }

    // The bar is in enum order from 1, so the screen with value 4 is at index 3. A value of 0
    // would wrap around to a huge index, and the bar must already be built.
    FeatureButton& Button(ScreenEnum screen) {
        return *screen_.featureButtons[static_cast<std::size_t>(screen) - 1];
    }
    void Click(ScreenEnum screen) {
        host().Click(Button(screen).gameObject());
        host().RunFrames(1);
    }

    std::vector<ScreenEnum> opened_;
};

TEST_F(FeatureButtonTest, ButtonsCarryTheirLabelsAndTheWheelButtonStartsHighlighted) {
    Start();
    std::vector<std::string> labels;
    for (const FeatureButton* button : screen_.featureButtons) {
        labels.push_back(button->name->text);
    }
    EXPECT_THAT(labels, ElementsAre("Wheel", "Vouchers", "Status", "Payouts", "Profile", "Slots"));
    // One entry means that the Cards button announced itself and the other five stayed quiet.
    EXPECT_THAT(opened_, ElementsAre(ScreenEnum::Cards));
    EXPECT_TRUE(Button(ScreenEnum::Cards).highlighted());
    for (int i = 2; i < 7; ++i) {
        EXPECT_FALSE(Button(static_cast<ScreenEnum>(i)).highlighted()) << i;
    }
}

TEST_F(FeatureButtonTest, AClickOpensTheScreenAndMovesTheHighlight) {
    // The screen is put together by hand here, so that the canvas has its window factory before
    // the buttons are built.
    StartServices();
    canvas_ = &loop().CreateObject("Canvas");
    canvas_->AddComponent<Canvas>();
    WindowFactory& windows = CreateWindows();
    screen_ = BuildWheelScreen(loop(), *canvas_);
    flow_ = &canvas_->AddComponent<testing::CardFlowStandIn>();
    host().RunFor(1);
    // Drops the announcement that the Cards button made while starting.
    opened_.clear();

    Click(ScreenEnum::Payouts);
    // Exactly one entry: the switch made by the factory adds no second announcement.
    EXPECT_THAT(opened_, ElementsAre(ScreenEnum::Payouts));
    EXPECT_EQ(windows.lastActiveScreen, ScreenEnum::Payouts);
    host().RunFrames(2);
    ASSERT_NE(windows.activeWindow(), nullptr);
    EXPECT_EQ(windows.activeWindow()->index, ScreenEnum::Payouts);

    const FeatureButton& payouts = Button(ScreenEnum::Payouts);
    const FeatureButton& wheel = Button(ScreenEnum::Cards);
    EXPECT_TRUE(payouts.highlighted());
    EXPECT_FALSE(wheel.highlighted());
    EXPECT_EQ(payouts.background->sprite, payouts.bgSpriteHighlight);
    EXPECT_EQ(payouts.background->gameObject().rect().sizeDelta, payouts.bgRtHighlight.sizeDelta);
    EXPECT_EQ(payouts.background->gameObject().rect().anchoredPosition,
              payouts.bgRtHighlight.anchoredPosition);
    EXPECT_EQ(payouts.icon->color, payouts.iconColorHighlight);
    EXPECT_EQ(payouts.name->color, payouts.iconColorHighlight);
    EXPECT_EQ(wheel.background->sprite, wheel.bgSpriteRegular);
    EXPECT_EQ(wheel.background->gameObject().rect().sizeDelta, wheel.bgRtRegular.sizeDelta);
    EXPECT_EQ(wheel.icon->color, wheel.iconColorRegular);

    // Another source opening a screen moves the highlight too.
    GlobalCallbacks::ScreenOpenedDlg.NotifyAction(ScreenEnum::Cards);
    EXPECT_TRUE(wheel.highlighted());
    EXPECT_FALSE(payouts.highlighted());
}

// The direct call needs no frame afterwards: the announcement and the new highlight both happen
// inside it.
TEST_F(FeatureButtonTest, GoToFeatureIsTheSameAsAClick) {
    Start();
    opened_.clear();
    Button(ScreenEnum::LuckySlots).GoToFeature();
    EXPECT_THAT(opened_, ElementsAre(ScreenEnum::LuckySlots));
    EXPECT_TRUE(Button(ScreenEnum::LuckySlots).highlighted());
}

// One way for the wheel to be busy; the text names the case when a check fails.
struct Busy {
    const char* what;
    bool spinning;
    bool autoSpin;
};

class BusyWheelTest : public FeatureButtonTest, public ::testing::WithParamInterface<Busy> {};

// Either flag alone is enough to refuse, for a click as well as for a direct call, since both pass
// through the check in GoToFeature. A refused click announces nothing, so the highlight stays on
// Cards.
TEST_P(BusyWheelTest, ClicksAreRefusedWhileTheWheelIsBusy) {
    Start();
    opened_.clear();
    SpinningWheel::isWheelSpinning = GetParam().spinning;
    SpinningWheel::SetIsAutoSpin(GetParam().autoSpin);
    Click(ScreenEnum::Featured);
    Button(ScreenEnum::Profile).GoToFeature();
    EXPECT_TRUE(opened_.empty()) << GetParam().what;
    EXPECT_TRUE(Button(ScreenEnum::Cards).highlighted());
}

INSTANTIATE_TEST_SUITE_P(States, BusyWheelTest,
                         ::testing::Values(Busy{"spinning", true, false},
                                           Busy{"auto-spin", false, true},
                                           Busy{"both", true, true}));

// The flag is raised and lowered by a real spin here instead of being set by hand. The same click
// that is ignored while the wheel turns must work once it has stopped.
TEST_F(FeatureButtonTest, ARealSpinLocksTheButtonsUntilTheWheelStops) {
    Start();
    opened_.clear();
    Tap();
    host().RunFor(3);
    Click(ScreenEnum::Featured);
    EXPECT_TRUE(opened_.empty());
    ASSERT_TRUE(host().RunUntil([&] { return !SpinningWheel::isWheelSpinning; }, 10));
    Click(ScreenEnum::Featured);
    EXPECT_THAT(opened_, ElementsAre(ScreenEnum::Featured));
}

// The bar needs no link to the wheel, because the busy state it checks is static in SpinningWheel.
TEST_F(FeatureButtonTest, ABarBuiltApartFromTheWheelWorksTheSame) {
    WheelLayout layout;
    layout.featureBar = false;
    Start(testing::WheelConfig(), 0, layout);
    ASSERT_TRUE(screen_.featureButtons.empty());
    // Stored where Button looks, so the helpers work for this bar too.
    screen_.featureButtons = BuildFeatureBar(loop(), *canvas_);
    // Gives the new buttons time to run Start, which sets the labels and the first highlight.
    host().RunFrames(2);
    EXPECT_EQ(Button(ScreenEnum::Profile).name->text, "Profile");
    EXPECT_TRUE(Button(ScreenEnum::Cards).highlighted());
    opened_.clear();
    Tap();
    host().RunFor(1);
    Click(ScreenEnum::Profile);
    EXPECT_TRUE(opened_.empty());
    ASSERT_TRUE(host().RunUntil([&] { return !SpinningWheel::isWheelSpinning; }, 10));
    Click(ScreenEnum::Profile);
    EXPECT_THAT(opened_, ElementsAre(ScreenEnum::Profile));
}

// Compares the number of registrations before and after, so a button that stayed registered, or
// one that took another's registration with it, would be noticed.
TEST_F(FeatureButtonTest, ADestroyedButtonNoLongerListens) {
    Start();
    FeatureButton& featured = Button(ScreenEnum::Featured);
    const std::size_t listeners = GlobalCallbacks::ScreenOpenedDlg.delegateCallback.size();
    featured.gameObject().Destroy();
    host().RunFrames(1);
    EXPECT_EQ(GlobalCallbacks::ScreenOpenedDlg.delegateCallback.size(), listeners - 1);
    // Announces the destroyed button's own screen, which would reach it if it were still
    // registered.
    GlobalCallbacks::ScreenOpenedDlg.NotifyAction(ScreenEnum::Featured);
}

}  // namespace
}  // namespace pw
