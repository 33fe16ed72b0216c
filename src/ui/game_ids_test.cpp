/*
 * Opens the ids submenu through the popup factory and drives it with a fake wallet and tracking
 * service. The tests set what each service knows, let time pass, and check which parts of the
 * panel are visible and what reaches the clipboard.
 */
#include "ui/game_ids.h"

#include <gtest/gtest.h>

#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class GameIdsTest : public testing::ShellFixture {
  protected:
    void Open() {
        RegisterIdsSubmenuTemplate();
        LoadShell();
        factory_ = &CreateFactory();
        menu_ = factory_->ShowSubmenu(kIdsSubmenuTemplate);
        ASSERT_NE(menu_, nullptr);
        host().RunFor(1);
    }
    HostObject& Find(const std::string& name) {
        HostObject* o = menu_->gameObject().Find("MainPanel/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Looks at the whole chain of parents, so a part inside a hidden panel doesn't count as shown.
    bool Shown(const std::string& name) { return Find(name).activeInHierarchy(); }
    std::string Text(const std::string& name) {
        return Find(name).GetComponent<GameIDControl>()->idValue->text;
    }

    PopupFactory* factory_ = nullptr;
    BasePopup* menu_ = nullptr;
};

TEST_F(GameIdsTest, TheIdShowsOnlyOnceTheBackendAndTrackingBothKnowThePlayer) {
    Open();
    EXPECT_TRUE(Shown("TestUserID"));
    EXPECT_FALSE(Shown("UserID"));
    EXPECT_FALSE(Shown("ClipCopyInfo"));

    // A user id alone isn't enough; the wallet service must be initialized too.
    tracking.user = "player-42";
    host().RunFor(2);
    EXPECT_FALSE(Shown("UserID")) << "the online manager has not started yet";

    wallet.initialized = true;
    host().RunFor(0.5);
    EXPECT_TRUE(Shown("UserID"));
    EXPECT_FALSE(Shown("TestUserID"));
    EXPECT_EQ(Text("UserID"), "player-42");
}

TEST_F(GameIdsTest, ATapCopiesTheIdAndTheNoticeStaysTenSecondsAfterTheLastCopy) {
    Open();
    tracking.user = "player-42";
    wallet.initialized = true;
    host().RunFor(0.5);
    ASSERT_TRUE(host().CanPress(Find("UserID")));

    host().Click(Find("UserID"));
    host().RunFor(0.5);
    EXPECT_EQ(host().clipboard().Text(), "player-42");
    EXPECT_TRUE(Shown("ClipCopyInfo"));

    // The second tap comes about 6.5 seconds after the first. At 12.5 the first tap's ten seconds
    // are over but the second's are not; those end at 16.5, just before the last check at 17.
    host().RunFor(6);
    host().Click(Find("UserID"));
    host().RunFor(6);
    EXPECT_TRUE(Shown("ClipCopyInfo")) << "the second copy restarts the notice's time";
    host().RunFor(4.5);
    EXPECT_FALSE(Shown("ClipCopyInfo"));
}

}  // namespace
}  // namespace pw
