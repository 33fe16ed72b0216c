/*
 * Drives a real PopupFactory through a simulated host: a test opens a popup, advances the host's
 * clock, presses buttons and then looks at the texts, the open list and whether the object still
 * exists. PopupFactoryTest creates the factory before a test body runs, and VictoryPopupTest
 * creates it with pre-placed victory popups instead. Time matters throughout, because buttons can
 * be locked just after opening and a closing popup stays alive and listed until its hide has
 * completed. Templates are registered statically, so tests that add one remove it again at their
 * end.
 */
#include "ui/popup_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_callbacks.h"
#include "ui/blocking_popup_behaviour.h"
#include "ui/develop_popup_behaviour.h"
#include "ui/generic_popup_behavior.h"
#include "ui/location_permission_popup.h"
#include "ui/popup_layout.h"
#include "ui/popup_test_fixture.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/super_win.h"
#include "ui/victory_popup_behaviour.h"
#include "ui/wait_timer_popup_behavior.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A kind of another feature, registered the way such features register theirs.
class PlainPopup : public BasePopup {
  protected:
    // This kind adds no listeners or state of its own, so there is nothing to undo here.
    void CleanUp() override {}
};

// The root is named "PlainPopup" whatever template name the builder is registered under. That is
// why a popup opened as RatePopup appears in OpenNames() as "PlainPopup".
PlainPopup& BuildPlainPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "PlainPopup");
    Button& overlay = PopupLayout::Overlay(root);  // behind the panel
    HostObject& panel = PopupLayout::Panel(root, {600, 400});
    auto& popup = root.AddComponent<PlainPopup>();
    PopupLayout::Attach(popup, panel, &overlay, &PopupLayout::CloseButton(panel));
    return popup;
}

class PopupFactoryTest : public testing::PopupFixture {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        factory_ = &CreateFactory();
    }

    // Gives object names in the order of activePopups(), oldest first, so the tests can check
    // membership and order in one comparison.
    std::vector<std::string> OpenNames() const {
        std::vector<std::string> names;
        for (BasePopup* p : factory_->activePopups()) {
            names.push_back(p->gameObject().name());
        }
        return names;
    }

    PopupFactory* factory_ = nullptr;
};

TEST_F(PopupFactoryTest, ASimplePopupShowsItsTextAndItsButtonsRunOnOkThenClose) {
    for (bool viaClose : {false, true}) {
        SCOPED_TRACE(viaClose ? "close button" : "ok button");
        std::vector<std::string> seen;
        auto* popup = factory_->ShowSimplePopup("Title", "Cannot show offerwall.", [&] {
            // Taken inside the callback because the order matters: onOk runs first and the close
            // follows, so the popup must still be listed at this point.
            seen = OpenNames();  // still open while the callback runs
        });
        ASSERT_NE(popup, nullptr);
        // The raw pointer dangles once the popup is destroyed. The ref turns false instead, which
        // makes it the only one of the two that may be tested after the close.
        const ComponentRef<SimplePopupBehaviour> ref(popup);
        EXPECT_EQ(popup->description->text, "Cannot show offerwall.");
        EXPECT_EQ(popup->gameObject().parent(), &factory_->gameObject());
        EXPECT_EQ(factory_->canvas.get(), canvasObject().GetComponent<Canvas>());
        EXPECT_EQ(popup->activeCanvas.get(), factory_->canvas.get());
        EXPECT_FALSE(popup->hideOnClose);
        for (Label* label : popup->gameObject().GetComponentsInChildren<Label>(true)) {
            EXPECT_NE(label->text, "Title");  // accepted, never displayed
        }
        EXPECT_THAT(OpenNames(), ElementsAre("SimplePopup"));

        // Lets the show finish before the press. The same wait after the press is long enough for
        // the hide, which ends between 0.1 and 0.2 seconds after closing starts.
        host().RunFor(0.5);
        Press(viaClose ? *popup->closeButton.get() : *popup->okAction.get());
        EXPECT_THAT(seen, ElementsAre("SimplePopup"));
        host().RunFor(0.5);
        EXPECT_FALSE(ref);
        EXPECT_THAT(OpenNames(), IsEmpty());
    }
}

TEST_F(PopupFactoryTest, ASimplePopupWithoutCallbackJustCloses) {
    auto* popup = factory_->ShowSimplePopup("", "Done");
    const ComponentRef<SimplePopupBehaviour> ref(popup);
    host().RunFrames(1);            // the panel grows from nothing
    Press(*popup->okAction.get());  // no lock on a single ok button
    host().RunFor(0.5);
    EXPECT_FALSE(ref);
}

// The two numbers are the expected totals after a single press. For example {"close", 0, 1} means
// that the close button ran onNo once and onYes not at all.
struct GenericCase {
    const char* pressed;
    int yes, no;
};

TEST_F(PopupFactoryTest, AGenericPopupRunsYesOrNoAndTheCloseButtonCountsAsNo) {
    const GenericCase cases[] = {{"yes", 1, 0}, {"no", 0, 1}, {"close", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        int yes = 0, no = 0;
        auto* popup = factory_->ShowGenericPopup(
            "", "Verify your identity?", [&] { ++yes; }, [&] { ++no; });
        const ComponentRef<GenericPopupBehavior> ref(popup);
        EXPECT_EQ(popup->description->text, "Verify your identity?");
        EXPECT_EQ(popup->yesText->text, "Yes");
        // One second is past the 0.8 seconds in which the generic buttons ignore taps. A shorter
        // wait would lose the press and leave both counters at zero.
        host().RunFor(1);
        // Copied into a std::string so that == compares the characters. On the const char* it
        // would compare addresses.
        const std::string pressed = c.pressed;
        Press(pressed == "yes"  ? *popup->yesAction.get()
              : pressed == "no" ? *popup->noAction.get()
                                : *popup->closeButton.get());
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
        host().RunFor(0.5);
        EXPECT_FALSE(ref);
    }
}

TEST_F(PopupFactoryTest, GenericButtonsIgnoreTapsForTheFirstEightTenths) {
    int yes = 0, no = 0;
    auto* popup = factory_->ShowGenericPopup(
        "", "Sure?", [&] { ++yes; }, [&] { ++no; }, std::string("Let's go"));
    EXPECT_EQ(popup->yesText->text, "Let's go");
    // The two waits bracket the lock: at 0.75 seconds both presses are ignored, and 0.05 later, at
    // 0.8, the same yes button works. Changing the lock's length means changing both numbers.
    host().RunFor(0.75);
    Press(*popup->yesAction.get());
    Press(*popup->noAction.get());
    // The sum covers both buttons in one check, as neither counter ever goes down.
    EXPECT_EQ(yes + no, 0);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    host().RunFor(0.05);
    Press(*popup->yesAction.get());
    EXPECT_EQ(yes, 1);
}

TEST_F(PopupFactoryTest, AGenericPopupWithoutNoCallbackStillClosesOnNo) {
    int yes = 0;
    // onNo is left at its empty default, so pressing no must cope with an action that holds
    // nothing and still close the popup.
    auto* popup = factory_->ShowGenericPopup("", "Sure?", [&] { ++yes; });
    const ComponentRef<GenericPopupBehavior> ref(popup);
    host().RunFor(1);
    Press(*popup->noAction.get());
    host().RunFor(0.5);
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(ref);
}

TEST_F(PopupFactoryTest, ABlockingPopupStaysUntilItsOwnerClosesIt) {
    auto* popup = factory_->ShowBlockingPopup("Loading ad...");
    const ComponentRef<BlockingPopupBehaviour> ref(popup);
    EXPECT_EQ(popup->description->text, "Loading ad...");
    EXPECT_THAT(popup->gameObject().GetComponentsInChildren<Button>(), SizeIs(1));
    // A full minute passes without the popup leaving the list, so no timeout ends it. Only the
    // Close() below does.
    host().RunFor(60);
    EXPECT_THAT(OpenNames(), ElementsAre("BlockingPopup"));
    popup->Close();
    host().RunFor(0.5);
    EXPECT_FALSE(ref);
    EXPECT_THAT(OpenNames(), IsEmpty());
}

// Reads the object's name while the event is being delivered, so PopupClosed has to be raised
// before the popup's object is gone.
struct Recorder {
    std::vector<std::string> events;
    void Opened(BasePopup* p) { events.push_back("opened " + p->gameObject().name()); }
    void Closed(BasePopup* p) { events.push_back("closed " + p->gameObject().name()); }
};

TEST_F(PopupFactoryTest, TwoPopupsAreOpenTogetherTheSecondAboveUntilEachHideCompletes) {
    Recorder recorder;
    factory_->PopupOpened.Register(&recorder, &Recorder::Opened);
    factory_->PopupClosed.Register(&recorder, &Recorder::Closed);
    auto* first = factory_->ShowSimplePopup("", "first");
    auto* second = factory_->ShowBlockingPopup("second");
    // A higher sibling index lies on top. The new popup has to come last under the factory, or its
    // backdrop could not catch taps meant for the older one.
    EXPECT_GT(second->gameObject().GetSiblingIndex(), first->gameObject().GetSiblingIndex());
    EXPECT_THAT(OpenNames(), ElementsAre("SimplePopup", "BlockingPopup"));

    host().RunFor(0.5);
    EXPECT_FALSE(host().CanPress(first->okAction->gameObject()));
    Press(*first->okAction.get());  // under the second one's backdrop: the tap lands there
    host().RunFor(0.5);
    EXPECT_THAT(OpenNames(), ElementsAre("SimplePopup", "BlockingPopup"));
    second->Close();
    // At 0.1 seconds the hide is still running. An ordinary close takes the popup off the list
    // when the hide completes, not when Close() is called.
    host().RunFor(0.1);
    EXPECT_THAT(OpenNames(), ElementsAre("SimplePopup", "BlockingPopup"));  // still hiding
    host().RunFor(0.5);
    EXPECT_THAT(OpenNames(), ElementsAre("SimplePopup"));
    EXPECT_TRUE(host().CanPress(first->okAction->gameObject()));
    Press(*first->okAction.get());
    host().RunFor(0.5);
    // Closing order follows the completed hides, not the opening order: the blocking popup opened
    // last and is reported closed first.
    EXPECT_THAT(recorder.events, ElementsAre("opened SimplePopup", "opened BlockingPopup",
                                             "closed BlockingPopup", "closed SimplePopup"));
}

TEST_F(PopupFactoryTest, CoveringPopupsCoverTheScratchAreaWhileShown) {
    struct Cover {
        std::vector<bool> reports;
        void On(bool covered) { reports.push_back(covered); }
    } cover;
    GlobalCallbacks::CoverScratchAreaDlg.Register(&cover, &Cover::On);
    auto* popup = factory_->ShowSimplePopup("", "x");
    EXPECT_THAT(cover.reports, ElementsAre(true));
    // The cover is released with the end of the hide, not with the tap. After the press there is
    // still one report at 0.1 seconds, and the false arrives by 0.2.
    host().RunFor(0.5);
    Press(*popup->okAction.get());
    host().RunFor(0.1);
    EXPECT_THAT(cover.reports, ElementsAre(true));
    host().RunFor(0.1);
    EXPECT_THAT(cover.reports, ElementsAre(true, false));
}

TEST_F(PopupFactoryTest, TemplatesAreOpenToOtherFeatures) {
    // Nothing is registered under RatePopup yet, so the call yields null and logs the missing
    // name. A registration left behind by another test would break this expectation.
    EXPECT_EQ(factory_->ShowRatePopup(), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "no popup template \"RatePopup\""));

    PopupFactory::RegisterTemplate(std::string(PopupTemplateNames::RatePopup),
                                   [](HostObject& p) -> BasePopup& { return BuildPlainPopup(p); });
    BasePopup* rate = factory_->ShowRatePopup();
    ASSERT_NE(rate, nullptr);
    EXPECT_NE(dynamic_cast<PlainPopup*>(rate), nullptr);
    EXPECT_EQ(rate->gameObject().parent(), &factory_->gameObject());
    EXPECT_EQ(rate->gameObject().GetSiblingIndex(),
              static_cast<int>(factory_->gameObject().childCount()) - 1);
    EXPECT_THAT(OpenNames(), ElementsAre("PlainPopup"));
    EXPECT_FALSE(rate->hideOnClose);

    // Asked for as another kind, the instance is refused and removed.
    Log::Clear();
    // Create builds the instance first and checks its type afterwards. The failed dynamic_cast
    // makes it destroy the PlainPopup it has just built and return null.
    EXPECT_EQ(factory_->Create<SimplePopupBehaviour>(PopupTemplateNames::RatePopup), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "not of the kind asked for"));
    // The refused instance is counted as gone only after a frame has run. The one PlainPopup that
    // remains is the rate popup opened above.
    host().RunFrames(1);
    EXPECT_EQ(factory_->gameObject().GetComponentsInChildren<PlainPopup>().size(), 1u);

    // An empty builder removes the name. The table is shared by all factories, so without this
    // step the registration would outlast this test's factory.
    PopupFactory::RegisterTemplate(std::string(PopupTemplateNames::RatePopup), nullptr);
    EXPECT_FALSE(PopupFactory::HasTemplate(PopupTemplateNames::RatePopup));
}

TEST_F(PopupFactoryTest, EveryKindOfItsOwnIsRegisteredAndOpensAndCloses) {
    const std::string_view names[] = {
        PopupTemplateNames::SimplePopup,   PopupTemplateNames::GenericPopup,
        PopupTemplateNames::BlockingPopup, PopupTemplateNames::WaitTimerPopup,
        PopupTemplateNames::DevelopPopup,  PopupTemplateNames::LocationPermissionPopup,
    };
    for (std::string_view name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(PopupFactory::HasTemplate(name));
        BasePopup* popup = factory_->CreatePopup(name);
        ASSERT_NE(popup, nullptr);
        const ComponentRef<BasePopup> ref(popup);
        // The factory's own templates name their root object after the template, and OpenNames()
        // in the other tests relies on that.
        EXPECT_EQ(popup->gameObject().name(), name);
        // The end time has to be in place before Initialize starts the popup. Ten minutes is far
        // beyond the 1.5 seconds run here, so the timer cannot close itself ahead of
        // DisableObject().
        if (auto* timer = dynamic_cast<WaitTimerPopupBehavior*>(popup)) {
            timer->waitUntilDt = TimerUtility::CurrentTime().AddSeconds(600);
        }
        popup->Initialize(factory_->canvas.get(), {}, false);
        // Comparing with a list of exactly one popup also proves that the popup of the previous
        // round has left it.
        EXPECT_EQ(factory_->activePopups(), std::vector<BasePopup*>{popup});
        host().RunFor(1);
        popup->DisableObject();
        host().RunFor(0.5);
        EXPECT_FALSE(ref);
    }
}

TEST_F(PopupFactoryTest, KindsWithoutAFactoryOperationLockAndReleaseTheirButtons) {
    auto* permission =
        factory_->Create<LocationPermissionPopup>(PopupTemplateNames::LocationPermissionPopup);
    auto* develop = factory_->Create<DevelopPopupBehaviour>(PopupTemplateNames::DevelopPopup);
    ASSERT_NE(permission, nullptr);
    ASSERT_NE(develop, nullptr);
    int taps = 0;
    for (Button* b :
         {permission->yesAction.get(), permission->noAction.get(), develop->okAction.get()}) {
        // Added directly to the buttons, since these two kinds have no Show method that takes a
        // callback. The same listeners let the end of the test check that closing clears them.
        b->onClick.AddListener([&] { ++taps; });
    }
    permission->Initialize(factory_->canvas.get(), {}, false);
    develop->Initialize(factory_->canvas.get(), {}, false);
    EXPECT_FALSE(permission->yesAction->interactable);
    EXPECT_FALSE(permission->noAction->interactable);
    // The develop popup's single ok button is usable at once, while the yes and no buttons of the
    // permission popup start out locked.
    EXPECT_TRUE(develop->okAction->interactable);
    host().RunFor(1);
    EXPECT_TRUE(permission->yesAction->interactable);
    Press(*permission->yesAction.get());  // under the develop popup, opened after it
    EXPECT_EQ(taps, 0);
    // Raises the permission popup above the develop popup's backdrop. The button was already
    // unlocked, so being covered was the only reason why the previous press did not count.
    permission->gameObject().SetAsLastSibling();
    Press(*permission->yesAction.get());
    EXPECT_EQ(taps, 1);

    permission->DisableObject();
    develop->DisableObject();
    // Checked without running any time after DisableObject(), so the listeners are removed when
    // closing starts rather than when the hide ends. The count of zero includes the listener this
    // test added itself.
    EXPECT_EQ(permission->yesAction->onClick.listenerCount(), 0u);
    EXPECT_EQ(permission->noAction->onClick.listenerCount(), 0u);
    EXPECT_EQ(develop->okAction->onClick.listenerCount(), 0u);
}

TEST_F(PopupFactoryTest, SubmenusGoUnderTheGivenParentOrTheFactorysParent) {
    PopupFactory::RegisterTemplate(std::string(PopupTemplateNames::TransactionsSubmenu),
                                   [](HostObject& p) -> BasePopup& { return BuildPlainPopup(p); });
    HostObject& panel = loop().CreateObject("innerSmallPanel", &canvasObject());
    BasePopup* inside = factory_->ShowTransactionsSubmenu(&panel);
    // Without a parent a submenu becomes a sibling of the factory's object, on the canvas.
    // CreatePopup's own default differs: it puts the popup beneath the factory.
    BasePopup* outside = factory_->ShowTransactionsSubmenu();
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(inside->gameObject().parent(), &panel);
    EXPECT_EQ(outside->gameObject().parent(), &canvasObject());
    EXPECT_EQ(outside->gameObject().GetSiblingIndex(),
              static_cast<int>(canvasObject().childCount()) - 1);
    EXPECT_EQ(factory_->ShowCheatsSubmenu(&panel), nullptr);
    PopupFactory::RegisterTemplate(std::string(PopupTemplateNames::TransactionsSubmenu), nullptr);
}

TEST_F(PopupFactoryTest, TheOptionsMenuIsPrePlacedAndOnlyHidden) {
    // OptionsMenuRef is still empty, and the factory does not build a menu in its place: the
    // result is null.
    EXPECT_EQ(factory_->ShowOptionsMenu(), nullptr);
    PlainPopup& menu = BuildPlainPopup(factory_->gameObject());
    // Set by hand after the factory was created, which works because the ref is looked up when the
    // menu is shown.
    factory_->OptionsMenuRef = &menu;
    int closed = 0;
    ASSERT_EQ(factory_->ShowOptionsMenu([&] { ++closed; }), &menu);
    EXPECT_TRUE(menu.gameObject().activeSelf());
    host().RunFor(0.5);
    Press(*menu.closeButton.get());
    host().RunFor(0.5);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(menu.gameObject().activeSelf());
    EXPECT_FALSE(menu.gameObject().destroyed());
    // The menu was hidden and not destroyed, so the same object can be shown again, this time
    // without an onClose.
    EXPECT_EQ(factory_->ShowOptionsMenu(), &menu);
    EXPECT_TRUE(menu.gameObject().activeSelf());
}

TEST_F(PopupFactoryTest, CloseActivePopupsKeepsOnlyTheExceptedOne) {
    auto* a = factory_->ShowSimplePopup("", "a");
    auto* b = factory_->ShowBlockingPopup("b");
    auto* c = factory_->ShowWaitTimerPopup(TimerUtility::CurrentTime().AddSeconds(600));
    const ComponentRef<BasePopup> refA(a), refC(c);
    host().RunFor(0.5);
    factory_->CloseActivePopups(b);
    // No time has run since the call, yet the closed popups are off the list. This differs from an
    // ordinary close, where they stay listed until hidden. Their objects still need the following
    // half second to go.
    EXPECT_THAT(OpenNames(), ElementsAre("BlockingPopup"));
    host().RunFor(0.5);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refC);
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_THAT(OpenNames(), ElementsAre("BlockingPopup"));
}

TEST_F(PopupFactoryTest, APopupEndingWithItsSceneLeavesTheList) {
    auto* popup = factory_->ShowSimplePopup("", "x");
    // Destroys the object without going through Close(), as the end of a scene would. The factory
    // keeps ComponentRefs rather than raw pointers, so it can tell that the popup is gone and drop
    // it.
    popup->gameObject().Destroy();
    host().RunFrames(1);
    EXPECT_THAT(factory_->activePopups(), IsEmpty());
}

// --- victory popups

class VictoryPopupTest : public PopupFactoryTest {
  protected:
    // Calls PopupFixture::SetUp() directly and skips PopupFactoryTest::SetUp(), which would create
    // a factory without these popups first. MegaWin is left out of the list on purpose of the
    // tests that need a type without its own popup.
    void SetUp() override {
        testing::PopupFixture::SetUp();
        factory_ = &CreateFactory({VictoryType::Standard, VictoryType::BigWin,
                                   VictoryType::SuperWin, VictoryType::AnotherReward});
    }
    static std::vector<CurrencyValue> Win() {
        return {{Currency::Coin, 250}, {Currency::Dollar, 0.5}};
    }
};

TEST_F(VictoryPopupTest, AStandardWinListsEveryAmountOnItsOwnLineAndIsHiddenOnOk) {
    int ok = 0;
    VictoryPopupBehaviour* popup =
        factory_->ShowVictoryPopup(VictoryType::Standard, Win(), [&] { ++ok; });
    ASSERT_EQ(popup, factory_->victoryPopup(VictoryType::Standard));
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_EQ(popup->gameObject().GetSiblingIndex(),
              static_cast<int>(factory_->gameObject().childCount()) - 1);
    // The lines keep the order of the list. Coins are written whole (250 becomes "250") and
    // dollars with two decimals (0.5 becomes "0.50"), and the last line ends in a line break too.
    EXPECT_EQ(popup->rewardText->text, "<sprite index=1>250\n<sprite index=0>0.50\n");
    EXPECT_TRUE(popup->hideOnClose);
    EXPECT_THAT(OpenNames(), ElementsAre("VictoryPopupStandard"));

    // The lock ends between the two presses: at 0.7 seconds the tap is ignored, at 0.9 it counts.
    host().RunFor(0.7);
    Press(*popup->okAction.get());  // locked while it appears
    EXPECT_EQ(ok, 0);
    host().RunFor(0.2);
    Press(*popup->okAction.get());
    EXPECT_EQ(ok, 1);
    host().RunFor(0.5);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_FALSE(popup->gameObject().destroyed());
    EXPECT_THAT(OpenNames(), IsEmpty());

    // Shown again with fresh listeners: one tap, one callback.
    int again = 0;
    factory_->ShowVictoryPopup(VictoryType::Standard, {{Currency::Coin, 10}}, [&] { ++again; });
    // The text is replaced, not appended to: the two lines of the first win are gone.
    EXPECT_EQ(popup->rewardText->text, "<sprite index=1>10\n");
    host().RunFor(1);
    Press(*popup->okAction.get());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(again, 1);
}

TEST_F(VictoryPopupTest, AWinWhoseOkShowsThePopupAgainLeavesItOpenForTheNextOk) {
    // MegaWin falls back to the Standard popup that is being confirmed.
    int first = 0, second = 0;
    // The callback shows the popup again while its own ok press is still being handled. The close
    // that normally follows onOk must then be skipped, or it would hide the new win before the
    // player sees it.
    VictoryPopupBehaviour* popup = factory_->ShowVictoryPopup(VictoryType::Standard, Win(), [&] {
        ++first;
        factory_->ShowVictoryPopup(VictoryType::MegaWin, {{Currency::Coin, 5}}, [&] { ++second; });
    });
    host().RunFor(1);
    Press(*popup->okAction.get());
    host().RunFor(1);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_FALSE(popup->hiding());
    // Exactly one listener means that the second show replaced the first callback. With two, the
    // next tap would raise `first` to 2.
    EXPECT_EQ(popup->okAction->onClick.listenerCount(), 1u);
    EXPECT_EQ(popup->rewardText->text, "<sprite index=1>5\n");
    Press(*popup->okAction.get());
    host().RunFor(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(popup->gameObject().activeSelf());
}

struct ListCase {
    VictoryType type;
    bool receivesList;
};

TEST_F(VictoryPopupTest, OnlyTheWinTypesReceiveTheRewardList) {
    const ListCase cases[] = {{VictoryType::Standard, true},
                              {VictoryType::BigWin, true},
                              {VictoryType::AnotherReward, false},
                              {VictoryType::SuperWin, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(VictoryTypeName(c.type));
        VictoryPopupBehaviour* popup = factory_->victoryPopup(c.type);
        // A marker text: if it is still there after the show, the popup was given no list and kept
        // its designed text.
        popup->rewardText->text = "as designed";
        EXPECT_EQ(factory_->ShowVictoryPopup(c.type, Win()), popup);
        EXPECT_EQ(popup->rewardText->text,
                  c.receivesList ? "<sprite index=1>250\n<sprite index=0>0.50\n" : "as designed");
        EXPECT_EQ(popup->rewards.size(), c.receivesList ? 2u : 0u);
        // Closed without pressing ok, and given time to hide, so that the next type starts with no
        // other popup open.
        popup->DisableObject();
        host().RunFor(0.5);
    }
}

TEST_F(VictoryPopupTest, ATypeWithoutItsOwnPopupShowsTheStandardOneWithTheList) {
    VictoryPopupBehaviour* popup = factory_->ShowVictoryPopup(VictoryType::MegaWin, Win());
    EXPECT_EQ(popup, factory_->victoryPopup(VictoryType::Standard));
    EXPECT_EQ(popup->rewardText->text, "<sprite index=1>250\n<sprite index=0>0.50\n");
}

TEST_F(VictoryPopupTest, TheVictorySoundIsAFanfareThenTwentyFourRisingFadingCoins) {
    factory_->ShowVictoryPopup(VictoryType::Standard, Win());
    // The last coin sounds 23 * 0.08 = 1.84 seconds after the first, so three seconds cover the
    // whole sequence and would also reveal a coin too many.
    host().RunFor(3);
    const auto& played = host().playedSounds();
    ASSERT_EQ(played.size(), 25u);
    EXPECT_EQ(played[0].clip, "Victory");
    EXPECT_FLOAT_EQ(played[0].pitch, 1.5f);
    EXPECT_FLOAT_EQ(played[0].volume, 0.3f * 0.7f);  // the manager plays effects at 70 %
    for (int i = 1; i <= 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].clip, "Coins");
        // Pitch rises by 0.05 and volume falls by 0.01 with each coin, counted from zero at i = 1.
        // Coin 24 is thus 23 steps on: pitch 1 + 1.15 = 2.15, volume 0.3 - 0.23 = 0.07 before the
        // manager's factor.
        EXPECT_NEAR(played[i].pitch, 1.0 + 0.05 * (i - 1), 1e-5);
        EXPECT_NEAR(played[i].volume, (0.3 - 0.01 * (i - 1)) * 0.7, 1e-5);
    }
    EXPECT_NEAR(played[24].pitch, 2.15, 1e-5);
    EXPECT_NEAR(played[24].volume, 0.07 * 0.7, 1e-5);
    EXPECT_NEAR(played[1].at, played[0].at, 1e-9);
    // The tolerance applies to the whole span, not to a single gap, so small delays must not add
    // up. An extra millisecond in each of the 23 gaps would already be 0.023 and fail.
    EXPECT_NEAR(played[24].at - played[1].at, 23 * 0.08, 0.02);
}

TEST_F(VictoryPopupTest, TheSuperWinPopupGetsItsIconAndNoList) {
    int ok = 0;
    VictoryPopupBehaviour* popup = factory_->ShowSuperWinPopup(3, [&] { ++ok; });
    ASSERT_EQ(popup, factory_->victoryPopup(VictoryType::SuperWin));
    EXPECT_EQ(popup->gameObject().GetComponentInChildren<SuperWin>()->iconIndex, 3);
    EXPECT_TRUE(popup->rewards.empty());
    // Checked before any time has run: the fanfare and the first coin start within the call
    // itself.
    EXPECT_EQ(host().playedSounds().size(), 2u);  // the fanfare and the first coin
    host().RunFor(1);
    Press(*popup->okAction.get());
    EXPECT_EQ(ok, 1);
}

TEST_F(VictoryPopupTest, WithoutAnyVictoryPopupNothingShowsAndTheLogSaysSo) {
    // The factory is a singleton service, so the one from SetUp has to be gone, with a frame run
    // to complete its removal, before a second one is created.
    factory_->gameObject().Destroy();
    host().RunFrames(1);
    PopupFactory& bare = CreateFactory({});
    // BigWin has no popup, and neither has the Standard fallback. The log names the type that was
    // asked for, not the fallback, and no victory sound starts.
    EXPECT_EQ(bare.ShowVictoryPopup(VictoryType::BigWin, Win()), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "no victory popup for BigWin"));
    EXPECT_TRUE(host().playedSounds().empty());
}

// --- wait timer

TEST(WaitTimerSeconds, WholeSecondsTruncateTowardZero) {
    // This test runs without the popup fixture, so it puts the clock into a known state itself.
    TimerUtility::Reset();
    struct Case {
        double offset;
        std::int64_t seconds;
    };
    // Rounding down would turn -0.99 into -1 and -3.5 into -4; truncation gives 0 and -3. Positive
    // whole offsets are avoided because the clock advances between the reads: 1 would become
    // slightly less and truncate to 0. With 0 and -1 the same drift changes nothing.
    const Case cases[] = {{90.5, 90}, {1.5, 1}, {0.99, 0}, {0, 0},
                          {-0.99, 0}, {-1, -1}, {-3.5, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The clock moves between the two reads by far less than the margins above.
        const DateTime target = TimerUtility::CurrentTime().AddSeconds(c.offset);
        EXPECT_EQ(WaitTimerPopupBehavior::SecondsLeft(target), c.seconds);
    }
    EXPECT_EQ(WaitTimerPopupBehavior::WaitText(90),
              "Please wait <color=yellow>1m 30s</color> to get another pack.");
}

TEST_F(PopupFactoryTest, TheWaitTimerCountsDownThenClosesItself) {
    const DateTime target = TimerUtility::CurrentTime().AddSeconds(2.5);
    WaitTimerPopupBehavior* popup = factory_->ShowWaitTimerPopup(target);
    const ComponentRef<WaitTimerPopupBehavior> ref(popup);
    EXPECT_EQ(popup->waitUntilDt, target);
    // The text stays empty during the show. Code that reads it right after ShowWaitTimerPopup()
    // finds no countdown yet.
    EXPECT_EQ(popup->description->text, "");
    host().RunFor(0.2);  // the count starts once the show has completed
    EXPECT_EQ(popup->description->text, WaitTimerPopupBehavior::WaitText(2));
    std::vector<std::string> texts;
    // Stops as soon as the popup is hiding, while its object still exists and may be read. The
    // limit of ten rounds makes a timer that fails to close end in a failed check instead of an
    // endless loop.
    for (int i = 0; i < 10 && !popup->hiding(); ++i) {
        host().RunFor(1);
        if (!popup->hiding()) {
            texts.push_back(popup->description->text);
        }
    }
    // 1.35 s left, 0.35 s left, then 0.65 s past: zero seconds on both sides of the moment.
    // At 1.65 s past it closes.
    EXPECT_THAT(
        texts, ElementsAre(WaitTimerPopupBehavior::WaitText(1), WaitTimerPopupBehavior::WaitText(0),
                           WaitTimerPopupBehavior::WaitText(0)));
    // Closing takes a negative count, not zero. At 0.65 seconds past the target the count is still
    // 0, and only at 1.65 past does it become -1.
    EXPECT_TRUE(popup->hiding());
    host().RunFor(0.5);
    EXPECT_FALSE(ref);
    EXPECT_THAT(OpenNames(), IsEmpty());
}

TEST_F(PopupFactoryTest, AWaitTimerClosedByTheBackdropStopsCounting) {
    WaitTimerPopupBehavior* popup =
        factory_->ShowWaitTimerPopup(TimerUtility::CurrentTime().AddSeconds(30));
    const ComponentRef<WaitTimerPopupBehavior> ref(popup);
    host().RunFor(0.5);
    // A tap on the backdrop closes this kind early, about 29.5 seconds before its target.
    PressBesidePanel();
    EXPECT_TRUE(popup->hiding());
    const std::string text = popup->description->text;
    // Shorter than the hide, so the popup still exists when its text is read again. After the
    // longer wait below only the ref may be used.
    host().RunFor(0.1);
    EXPECT_EQ(popup->description->text, text);
    host().RunFor(0.5);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace pw
