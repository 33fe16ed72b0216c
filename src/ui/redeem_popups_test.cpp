/*
 * Drives the redeem and transactions pages through a popup factory and checks what a player would
 * see: titles, message texts and the window that opens. The fixture registers the templates before
 * it creates the factory. Each test then moves the host's time forward between steps, because
 * popups need time to appear and to close.
 */
#include "ui/redeem_popups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup_test_fixture.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/window_factory.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

class RedeemPopupsTest : public testing::PopupFixture {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        RegisterRedeemSubmenuTemplates();
        factory_ = &CreateFactory({});
    }

    std::vector<std::string> Messages() const { return testing::SimplePopupTexts(*factory_); }
    // Lets the popup finish appearing, so its buttons take taps.
    void Settle() { host().RunFor(1); }

    PopupFactory* factory_ = nullptr;
};

TEST_F(RedeemPopupsTest, RedeemCardsSayWhichCurrencyIsShort) {
    struct Case {
        bool coins;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {true, "Redeem coins", "You don't have enough <sprite index=1>!"},
        {false, "Redeem dollars", "You don't have enough <sprite index=0>!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Closes the page and message left by the case before and gives them a second to go.
        // ElementsAre wants exactly one message, so a leftover from the coins case would fail the
        // dollars case.
        factory_->CloseActivePopups();
        host().RunFor(1);
        // The cast to the shared base lets one loop body read the title of either page.
        auto* submenu = dynamic_cast<RedeemSubmenu*>(
            c.coins ? factory_->ShowRedeemCoinsSubmenu() : factory_->ShowRedeemDollarsSubmenu());
        ASSERT_NE(submenu, nullptr);
        EXPECT_EQ(submenu->title->text, c.title);
        Settle();
        HostObject* card = submenu->gameObject().Find("MainPanel/RedeemCard");
        ASSERT_NE(card, nullptr);
        Press(*card->GetComponent<Button>());
        EXPECT_THAT(Messages(), ElementsAre(c.message));
    }
}

TEST_F(RedeemPopupsTest, AnEmptyPrizePlaceExplainsItself) {
    HostObject& place = loop().CreateObject("EmptyPlace", &canvasObject());
    // Calls the method directly, since the component brings no button of its own; the object needs
    // nothing else for its message to reach the factory.
    place.AddComponent<PayoutVisualItemEmpty>().ExplainLocked();
    host().RunFrames(1);
    EXPECT_THAT(Messages(), ElementsAre("Scratch more cards to discover awesome prizes!"));
}

TEST_F(RedeemPopupsTest, TransactionsLeadToTheStatusWindowAndClose) {
    HostObject& windowsObject = loop().CreateObject("WindowFactory", &canvasObject());
    // The window factory's object stays inactive until its fields are filled, so it first becomes
    // active with the window list and the reset place already set.
    windowsObject.SetActive(false);
    HostObject& root = loop().CreateObject("WindowStatus", &canvasObject());
    // The status window starts switched off, as it would be before a player asks for it.
    root.SetActive(false);
    root.rect().sizeDelta = {1080, 1920};
    HostObject& panel = loop().CreateObject("MainPanel", &root);
    auto& status = root.AddComponent<ScreenWindow>();
    status.mainPanel = panel.weak_from_this();
    status.index = ScreenEnum::PayoutStatus;
    auto& windows = windowsObject.AddComponent<WindowFactory>();
    windows.screenWindows = {&status};
    windows.resetTransform = loop().CreateObject("Reset", &canvasObject()).weak_from_this();
    windowsObject.SetActive(true);
    host().RunFor(1);

    BasePopup* submenu = factory_->ShowTransactionsSubmenu();
    ASSERT_NE(submenu, nullptr);
    // Checks the concrete type as well, since the factory returns a plain BasePopup and another
    // template would also pass the null check.
    EXPECT_NE(dynamic_cast<TransactionsSubmenu*>(submenu), nullptr);
    Settle();
    Press(*submenu->gameObject().Find("MainPanel/StatusButton")->GetComponent<Button>());
    host().RunFor(1);
    // Both effects of the single tap are checked: the window is the active one, and no popup is
    // left over it.
    EXPECT_EQ(windows.activeWindow(), &status);
    EXPECT_TRUE(factory_->activePopups().empty()) << "the submenu closed";
}

}  // namespace
}  // namespace pw
