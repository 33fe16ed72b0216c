/*
 * Builds the lucky spin with three reward rows and follows it through loading: the entry button
 * hides when a save arrives, and the paytable fills when a configuration with rewards does. Some
 * tests load before Build and some after, so the routines are seen both going straight on and
 * waiting. The accessors lock the view's weak references and use them unchecked, so they need a
 * finished Build and living objects.
 */
#include "wheel/lucky_spin_view.h"

#include <gtest/gtest.h>

#include "wheel/lucky_spin_controller.h"
#include "wheel/wheel_test_fixture.h"

namespace pw {
namespace {

class LuckySpinViewTest : public testing::FeatureSaveFixture {
  protected:
    LuckySpinFeature& Build() {
        HostObject& canvas = loop().CreateObject("Canvas");
        feature_ = BuildLuckySpinFeature(loop(), canvas, 3);
        // Lets the components start and their routines reach the first wait, or finish if
        // everything is loaded.
        host().RunFrames(2);
        return feature_;
    }
    HostObject& Entry() { return *feature_.view->luckySpinButton.lock(); }
    HostObject& Page() { return *feature_.view->luckySpinFeature.lock(); }
    HostObject& Paytable() { return *feature_.view->PaytableScreen.lock(); }
    HostObject& Available() { return *feature_.view->availableBtn.lock(); }
    Label& RowText(std::size_t row, std::size_t child) {
        return *feature_.view->rewardsParent.lock()
                    ->GetChild(row)
                    ->GetChild(child)
                    ->GetComponent<Label>();
    }

    LuckySpinFeature feature_;
};

// A save manager alone is not enough: the button stays until the manager holds a save, which it
// gets only from the load below.
TEST_F(LuckySpinViewTest, TheEntryButtonHidesAsSoonAsTheSaveIsLoaded) {
    CreateConfiguration();
    CreateSaveManager();
    Build();
    host().RunFor(5);
    EXPECT_TRUE(Entry().activeSelf()) << "no save yet";
    SaveManager::instance()->LoadSaveFromServer(SaveObject::CreateNew());
    host().RunFrames(2);
    EXPECT_FALSE(Entry().activeSelf());
    // Nothing of the hidden feature keeps running.
    host().RunFrames(2);
    EXPECT_EQ(feature_.controller->RunningRoutines(), 0u);
    EXPECT_EQ(feature_.view->RunningRoutines(), 0u);
}

// The view is built before anything is loaded, so the rows have to be written by the routine that
// waits.
TEST_F(LuckySpinViewTest, ThePaytableShowsEachRewardsValueAndChance) {
    Config config = TestConfig();
    config.luckySpinRewards.clear();
    for (int i = 0; i < 2; ++i) {
        RewardData row;
        // The rewards are 250 and 500, with chances of 62.5 and 37.5. A float holds both chances
        // exactly, so their two decimals involve no rounding.
        row.item.rewards = {{Currency::Coin, 250.0 * (i + 1)}};
        row.chance = i == 0 ? 62.5f : 37.5f;
        config.luckySpinRewards.push_back(row);
    }
    Build();
    EXPECT_FALSE(feature_.view->paytableFilled());
    LoadAll(SaveObject::CreateNew(), config);
    host().RunFrames(2);
    ASSERT_TRUE(feature_.view->paytableFilled());
    EXPECT_EQ(RowText(0, 1).text, "250");
    EXPECT_EQ(RowText(0, 2).text, "62.50%");
    EXPECT_EQ(RowText(1, 1).text, "500");
    EXPECT_EQ(RowText(1, 2).text, "37.50%");
    // Rows without a reward stay as they are.
    EXPECT_EQ(RowText(2, 1).text, "");
}

// Loading comes first here. The routine finds no rewards and ends at once, leaving the table
// unfilled instead of waiting for rewards.
TEST_F(LuckySpinViewTest, WithoutLuckySpinRewardsThePaytableStaysEmptyAndNothingWaits) {
    Config config = TestConfig();
    config.luckySpinRewards.clear();
    LoadAll(SaveObject::CreateNew(), config);
    Build();
    host().RunFrames(3);
    EXPECT_FALSE(feature_.view->paytableFilled());
    EXPECT_EQ(feature_.view->RunningRoutines(), 0u);
}

// Each object is checked straight after its handler, as the switch needs no frame.
TEST_F(LuckySpinViewTest, HandlersSwitchTheirObjects) {
    LoadAll();
    Build();
    LuckySpinView& view = *feature_.view;
    view.GoToLuckySpin();
    EXPECT_TRUE(Page().activeSelf());
    view.OpenPaytable();
    EXPECT_TRUE(Paytable().activeSelf());
    view.ClosePaytable();
    EXPECT_FALSE(Paytable().activeSelf());
    view.ToggleLuckySpinAvailable(true);
    EXPECT_TRUE(Available().activeSelf());
    view.ToggleLuckySpinAvailable(false);
    EXPECT_FALSE(Available().activeSelf());
    view.GoToMainMenu();
    EXPECT_FALSE(Page().activeSelf());
    // The controller hid the entry button during Build, because the save was already loaded, so
    // this call has to bring it back.
    view.EnableVisuals();
    EXPECT_TRUE(Entry().activeSelf());
    view.DisableVisuals();
    EXPECT_FALSE(Entry().activeSelf());

    // Goes through the controller's own reference to the view and ends at the same available
    // button.
    feature_.controller->ForceFeatureAvailable();
    EXPECT_TRUE(Available().activeSelf());
}

}  // namespace
}  // namespace pw
