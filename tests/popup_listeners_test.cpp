// Every popup kind of the game, opened again and again: one tap must run one handler, however
// the showings, closes and re-showings follow each other.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cards/cards_screen.h"
#include "cards/chance_table_popup.h"
#include "cards/levelup_popup_behaviour.h"
#include "cards/unlock_last_row_popup.h"
#include "core/timer_utility.h"
#include "ui/blocking_popup_behaviour.h"
#include "ui/generic_popup_behavior.h"
#include "ui/location_permission_popup.h"
#include "ui/popup_layout.h"
#include "ui/popup_test_fixture.h"
#include "ui/screen_window.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/wait_timer_popup_behavior.h"

namespace pw {
namespace {

// Opens one popup per test case through the `open` function of its PopupKind, opens the same
// object again, and compares the listener counts of its buttons between the openings. The fixture
// builds a factory, counts handler runs in handled_ and PopupClosed events in closes_, and passes
// itself to `open`, which keeps the popup in created_ or leaves the reuse to the factory. Frames
// must run between opening and pressing, since binding and unlocking finish later. Kinds() feeds
// both suites; the second takes just the entries with hideOnly set.
class PopupListenersTest;

struct PopupKind {
    std::string name;
    // Opens the popup as the game does, with `handler` wherever the kind takes one; called
    // again, it opens the same popup once more.
    std::function<BasePopup*(PopupListenersTest&, PopupAction handler)> open;
    // The button a player taps to confirm or close; none for a popup without buttons.
    std::function<Button*(BasePopup&)> tap;
    // When false, the handler is dropped on re-opening and a tap must leave handled_ at 0. The
    // reuse test expects 1 without asking, so a kind with hideOnly needs this true and needs a
    // `tap` as well.
    bool takesHandler = true;
    bool hideOnly = false;  // shown again after it closed
    bool listed = true;     // in the factory's list of open popups
};
void PrintTo(const PopupKind& kind, std::ostream* os) {
    *os << kind.name;
}

class PopupListenersTest : public testing::PopupFixture,
                           public ::testing::WithParamInterface<PopupKind> {
  protected:
    // The cards templates are registered before the factory is built, and the close listener is in
    // place before the first popup opens, so closes_ misses no event.
    void SetUp() override {
        PopupFixture::SetUp();
        RegisterCardsPopupTemplates();
        factory_ = &BuildPopupFactory(loop(), canvasObject());
        factory_->PopupClosed.Register(this, &PopupListenersTest::OnClosed);
        host().RunFrames(1);
    }
    void TearDown() override {
        factory_->PopupClosed.Unregister(this, &PopupListenersTest::OnClosed);
        PopupFixture::TearDown();
    }
    void OnClosed(BasePopup* /*popup*/) { ++closes_; }

    // How many handlers each button of the popup holds.
    static std::vector<std::size_t> Handlers(const BasePopup& popup) {
        std::vector<std::size_t> counts;
        // One entry per button in search order, so two results compare button by button: {1, 1}
        // against {1, 2} shows a listener too many, and an added or lost button changes the
        // length.
        for (const Button* button : popup.gameObject().GetComponentsInChildren<Button>(true)) {
            counts.push_back(button->onClick.listenerCount());
        }
        return counts;
    }

    // Each call passes a new handler, but they share handled_, so handlers piling up over three
    // openings would turn one tap into 3.
    BasePopup* Open() {
        BasePopup* popup = GetParam().open(*this, [this] { ++handled_; });
        host().RunFor(1);  // the backdrop binds at the end of the frame, buttons unlock
        return popup;
    }

  public:
    PopupFactory* factory_ = nullptr;
    // Null until FirstThenReopen or the ScreenWindow kind has made a popup; kinds re-shown by the
    // factory leave it null. GoogleTest makes a new fixture for each test, so no popup carries
    // over.
    BasePopup* created_ = nullptr;
    int handled_ = 0;
    int closes_ = 0;
};

// Opens the created popup the first time through `first`, later as its owner would, with the
// handler as dismiss action where the kind takes one.
BasePopup* FirstThenReopen(PopupListenersTest& t, PopupAction handler,
                           const std::function<BasePopup*(PopupAction)>& first) {
    // `first` runs at most once per test and before this function returns, which is why the
    // lambdas passed in may capture by reference.
    if (t.created_ == nullptr) {
        t.created_ = first(std::move(handler));
        return t.created_;
    }
    // The same object is initialized again without being rebuilt, which is where listeners left
    // from an earlier showing would add up.
    t.created_->Initialize(t.factory_->canvas.get(),
                           t.GetParam().takesHandler ? std::move(handler) : PopupAction{}, false);
    return t.created_;
}

Button* CloseOf(BasePopup& popup) {
    return popup.closeButton.get();
}
Button* OkOf(BasePopup& popup) {
    return dynamic_cast<VictoryPopupBehaviour&>(popup).okAction.get();
}

// `type` is captured by value because the returned kind outlives this call. created_ stays unused:
// the factory shows the popup on each opening, so the tests' pointer comparison checks that it
// hands back the same one. The two flags are takesHandler and hideOnly.
PopupKind Victory(std::string name, VictoryType type) {
    return {std::move(name),
            [type](PopupListenersTest& t, PopupAction handler) -> BasePopup* {
                return t.factory_->ShowVictoryPopup(type, {{Currency::Coin, 25}}, handler);
            },
            OkOf, true, true};
}

// Assembles the popup from layout parts instead of a template; the buttons exist before the
// component that refers to them. It neither activates nor initializes the popup, so the caller
// must do both.
UnlockLastRowPopup& BuildUnlockLastRowPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "UnlockLastRowPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 700});
    Button& yes = PopupLayout::TextButton(panel, "YesButton", "Yes", {-180, -250});
    Button& no = PopupLayout::TextButton(panel, "NoButton", "No", {180, -250});
    Button& close = PopupLayout::CloseButton(panel);
    auto& popup = root.AddComponent<UnlockLastRowPopup>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.yesAction = &yes;
    popup.noAction = &no;
    return popup;
}

// GoogleTest asks for this list before any test runs, so the entries capture no fixture and
// receive one as `t`. A new kind must return the same popup from its second `open`, as the tests
// compare the pointers.
std::vector<PopupKind> Kinds() {
    std::vector<PopupKind> kinds;
    kinds.push_back(
        {"Simple",
         [](PopupListenersTest& t, PopupAction handler) {
             return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                 return t.factory_->ShowSimplePopup("", "text", std::move(h));
             });
         },
         [](BasePopup& p) { return dynamic_cast<SimplePopupBehaviour&>(p).okAction.get(); }});
    kinds.push_back(
        {"Generic",
         [](PopupListenersTest& t, PopupAction handler) {
             return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                 return t.factory_->ShowGenericPopup("", "text", {}, std::move(h));
             });
         },
         [](BasePopup& p) { return dynamic_cast<GenericPopupBehavior&>(p).noAction.get(); }});
    kinds.push_back({"Blocking",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction) -> BasePopup* {
                             return t.factory_->ShowBlockingPopup("wait");
                         });
                     },
                     nullptr, false});
    kinds.push_back({"WaitTimer",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction) -> BasePopup* {
                             // The end time lies 600 seconds, ten minutes, past the current one,
                             // so the popup opens with time left to wait.
                             return t.factory_->ShowWaitTimerPopup(TimerUtility::CurrentTime() +
                                                                   TimeSpan::FromSeconds(600));
                         });
                     },
                     CloseOf, false});
    kinds.push_back({"Develop",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                             BasePopup* p =
                                 t.factory_->CreatePopup(PopupTemplateNames::DevelopPopup);
                             p->Initialize(t.factory_->canvas.get(), std::move(h), false);
                             return p;
                         });
                     },
                     nullptr, false});
    kinds.push_back({"LocationPermission",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                             BasePopup* p = t.factory_->CreatePopup(
                                 PopupTemplateNames::LocationPermissionPopup);
                             p->Initialize(t.factory_->canvas.get(), std::move(h), false);
                             return p;
                         });
                     },
                     nullptr, false});
    kinds.push_back({"UnlockLastRow",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                             UnlockLastRowPopup& p =
                                 BuildUnlockLastRowPopup(t.factory_->gameObject());
                             p.gameObject().SetActive(true);
                             p.Initialize(t.factory_->canvas.get(), std::move(h), false);
                             return &p;
                         });
                     },
                     CloseOf});
    kinds.push_back({"ChanceTable",
                     [](PopupListenersTest& t, PopupAction handler) {
                         return FirstThenReopen(t, handler, [&](PopupAction) -> BasePopup* {
                             return ShowChanceTablePopup(*t.factory_, ScreenEnum::Cards, {});
                         });
                     },
                     CloseOf, false});
    kinds.push_back(
        {"Levelup",
         [](PopupListenersTest& t, PopupAction handler) {
             return FirstThenReopen(t, handler, [&](PopupAction h) -> BasePopup* {
                 return ShowLevelupPopup(*t.factory_, 1, 100, 1.0, 5.0, std::move(h));
             });
         },
         [](BasePopup& p) { return dynamic_cast<LevelupPopupBehaviour&>(p).okAction.get(); }});
    kinds.push_back(Victory("VictoryStandardWithDouble", VictoryType::Standard));
    kinds.push_back(Victory("VictoryBigWinWithDouble", VictoryType::BigWin));
    kinds.push_back(Victory("VictoryDollarReveal", VictoryType::DollarReveal));
    kinds.push_back(Victory("VictoryAnotherReward", VictoryType::AnotherReward));
    kinds.push_back(Victory("VictoryOfferwall", VictoryType::Adjoe));
    kinds.push_back({"VictorySuperWin",
                     [](PopupListenersTest& t, PopupAction handler) -> BasePopup* {
                         return t.factory_->ShowSuperWinPopup(2, handler);
                     },
                     OkOf, true, true});
    kinds.push_back({"OptionsMenu",
                     [](PopupListenersTest& t, PopupAction handler) -> BasePopup* {
                         // Built once and kept in OptionsMenuRef, so later openings go straight to
                         // ShowOptionsMenu.
                         if (!t.factory_->OptionsMenuRef) {
                             SimplePopupBehaviour& menu =
                                 BuildSimplePopup(t.factory_->gameObject());
                             menu.overlayDismissesPopUp = true;
                             t.factory_->OptionsMenuRef = &menu;
                         }
                         return t.factory_->ShowOptionsMenu(handler);
                     },
                     CloseOf, true, true});
    kinds.push_back({"ScreenWindow",
                     [](PopupListenersTest& t, PopupAction handler) -> BasePopup* {
                         // The window is built once, under the same parent as the factory's
                         // object. Its last flag, listed = false, makes the tests expect closes_
                         // to stay 0 while the handler must still run once.
                         if (t.created_ == nullptr) {
                             HostObject& root = t.factory_->gameObject().loop().CreateObject(
                                 "WindowProfile", t.factory_->gameObject().parent());
                             HostObject& panel = root.loop().CreateObject("MainPanel", &root);
                             auto& window = root.AddComponent<ScreenWindow>();
                             window.mainPanel = panel.weak_from_this();
                             window.closeButton = &PopupLayout::CloseButton(panel);
                             t.created_ = &window;
                         }
                         t.created_->gameObject().SetActive(true);
                         t.created_->Initialize(t.factory_->canvas.get(), std::move(handler), true);
                         return t.created_;
                     },
                     CloseOf, true, true, false});
    return kinds;
}

TEST_P(PopupListenersTest, OpenedAgainWhileOpenItKeepsOneHandlerPerTap) {
    const PopupKind& kind = GetParam();
    BasePopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    // Baseline after a single opening. Two more follow without a close, so a button that bound
    // again each time would go from 1 listener to 3.
    const auto once = Handlers(*popup);
    EXPECT_EQ(Open(), popup);
    EXPECT_EQ(Open(), popup);
    EXPECT_EQ(Handlers(*popup), once);
    if (!kind.tap) {
        return;
    }
    Button* button = kind.tap(*popup);
    ASSERT_NE(button, nullptr);
    // Closing may destroy the popup or merely deactivate it. The reference turns false for a
    // destroyed one, so the last check accepts both without touching a dead object.
    const ComponentRef<BasePopup> ref(popup);
    Press(*button);
    host().RunFor(1);
    EXPECT_EQ(handled_, kind.takesHandler ? 1 : 0);
    EXPECT_EQ(closes_, kind.listed ? 1 : 0);
    EXPECT_TRUE(!ref || !ref->gameObject().activeSelf());
}

// The kinds that are only hidden when they close and are shown again later.
class ReusedPopupListenersTest : public PopupListenersTest {};

TEST_P(ReusedPopupListenersTest, ShownHiddenAndShownAgainItKeepsOneHandlerPerTap) {
    const PopupKind& kind = GetParam();
    BasePopup* popup = Open();
    const auto once = Handlers(*popup);
    // Closed and opened again, once after the hide and once while still hiding.
    popup->DisableObject();
    host().RunFor(1);
    EXPECT_EQ(Open(), popup);
    EXPECT_EQ(Handlers(*popup), once);
    popup->DisableObject();
    host().RunFrames(1);
    // Guards the timing: had the hide already finished after one frame, the next opening would
    // just repeat the case above.
    ASSERT_TRUE(popup->hiding());
    EXPECT_EQ(Open(), popup);
    EXPECT_EQ(Handlers(*popup), once);
    // Drops the closes counted during the two hides. handled_ is not reset, so the 1 expected
    // below also shows that DisableObject ran no handler.
    closes_ = 0;
    Press(*kind.tap(*popup));
    host().RunFor(1);
    EXPECT_EQ(handled_, 1);
    EXPECT_EQ(closes_, kind.listed ? 1 : 0);
}

// Calls `open` directly because Open() would run the loop in between and end the frame. Both
// openings are therefore pending when the backdrop binds.
TEST_P(PopupListenersTest, OpenedTwiceInOneFrameTheBackdropBindsOnce) {
    BasePopup* popup = GetParam().open(*this, [this] { ++handled_; });
    ASSERT_NE(popup, nullptr);
    GetParam().open(*this, [this] { ++handled_; });
    host().RunFor(1);
    const auto twice = Handlers(*popup);
    GetParam().open(*this, [this] { ++handled_; });
    host().RunFor(1);
    EXPECT_EQ(Handlers(*popup), twice);
    // Skipped for a popup without a backdrop. A backdrop that does not dismiss must hold no
    // listener at all.
    if (Button* backdrop = popup->overlay.get()) {
        EXPECT_LE(backdrop->onClick.listenerCount(), popup->overlayDismissesPopUp ? 2u : 0u);
    }
}

std::vector<PopupKind> ReusedKinds() {
    std::vector<PopupKind> kinds = Kinds();
    // Eight kinds stay: six victory popups, the options menu and the screen window.
    std::erase_if(kinds, [](const PopupKind& kind) { return !kind.hideOnly; });
    return kinds;
}

// The result becomes part of the test name, so kind names must be unique and hold just letters,
// digits or underscores.
std::string KindName(const ::testing::TestParamInfo<PopupKind>& info) {
    return info.param.name;
}

// A derived suite does not inherit TEST_P bodies, so the reused kinds appear in both lists to run
// through all three tests.
INSTANTIATE_TEST_SUITE_P(EveryKind, PopupListenersTest, ::testing::ValuesIn(Kinds()), KindName);
INSTANTIATE_TEST_SUITE_P(EveryReusedKind, ReusedPopupListenersTest,
                         ::testing::ValuesIn(ReusedKinds()), KindName);

}  // namespace
}  // namespace pw
