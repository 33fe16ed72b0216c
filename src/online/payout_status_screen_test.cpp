/*
 * Drives the payout status window end to end against a backend, with the login page answered by a
 * script. Start brings up the online services and builds the window switched off; each Open then
 * switches it on afresh, which is what makes the screen fetch its list and fill its options. The
 * tests read the result back from the widgets and compare it with the backend's own list and the
 * wallet. Faults set on the backend stand for failing requests, and the option cache is
 * overwritten directly to reach the cases with few or no options.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_web_view.h"
#include "online/game_payout_manager.h"
#include "online/online_fixture.h"
#include "online/payout_option_entry.h"
#include "online/payout_status_visual_container.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/popup_test_fixture.h"
#include "ui/sprite_downloader.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The status window against the reference backend: its payouts list, the option cache and
// the options' pictures.
class PayoutStatusScreenTest : public testing::OnlineFixture {
  protected:
    // Waits for the option cache to fill before the window is built, because a screen enabled
    // without options shows a popup and fetches no statuses. A test that wants that case empties
    // the cache itself.
    void Start() {
        WebViewScript script;
        script.choice = "approve";
        host().SetWebViewScript(script);
        StartOnline();
        loop().CreateObject("GamePayoutManager").AddComponent<GamePayoutManager>();
        loop().CreateObject("SpriteDownloader").AddComponent<SpriteDownloader>();
        ASSERT_TRUE(RunUntilInitialized());
        ASSERT_TRUE(host().RunUntil([] { return payouts().HaveOptions(); }, 30));

        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.rect().sizeDelta = host().loop().screenSize();
        canvas.AddComponent<Canvas>();
        HostObject& factory = loop().CreateObject("PopupFactory", &canvas);
        factory_ = &factory.AddComponent<PopupFactory>();
        window_ = &loop().CreateObject("WindowStatus", &canvas);
        window_->rect().sizeDelta = canvas.rect().sizeDelta;
        // Off before the screen is built under it, so that the screen is first enabled by Open and
        // not here.
        window_->SetActive(false);
        window_->SetAsFirstSibling();  // under the popups
        screen_ = &BuildPayoutStatusScreen(loop(), *window_);
    }
    static GamePayoutManager& payouts() { return *GamePayoutManager::instance(); }

    // The window opens and the list arrives.
    void Open() {
        // The screen does its work in OnEnable, so a window that is already open has to go off
        // before switching it on counts as a new showing.
        window_->SetActive(false);
        host().RunFrames(1);
        window_->SetActive(true);
        host().RunUntil([this] { return !screen_->loading(); }, 1000);
        // Five frames cover the four that ScrollToTop waits and the one that ShowOptions waits.
        host().RunFrames(5);
    }
    // Gives value and status text in sibling order, which is the order of the rows from the top
    // down.
    std::vector<std::pair<std::string, std::string>> Rows() const {
        std::vector<std::pair<std::string, std::string>> out;
        HostObject* list = window_->Find("PayoutStatusScreen/ScrollView/Container");
        for (const auto& child : list->children()) {
            if (auto* row = child->GetComponent<PayoutStatusVisualItem>()) {
                out.emplace_back(row->value->text, row->status->text);
            }
        }
        return out;
    }
    bool PlaceholderShown() const {
        return window_->Find("PayoutStatusScreen/ScrollView/NoPending")->activeSelf();
    }
    std::vector<std::string> Messages() const { return testing::SimplePopupTexts(*factory_); }
    // The option entries now shown, by their text.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (const auto& ref : screen_->optionEntries) {
            if (PayoutOptionEntry* entry = ref.get(); entry && entry->gameObject().activeSelf()) {
                out.push_back(entry->payoutValueTextRef->text);
            }
        }
        return out;
    }
    // Requests the payout from the manager directly, past the option entries, and returns once it
    // has succeeded. The local `answered` is captured by reference, so the wait must not end
    // before the callback has run.
    void Pay(std::int32_t optionId) {
        const Online::PayoutOption* option = payouts().GetOptionForId(optionId);
        ASSERT_NE(option, nullptr);
        bool answered = false;
        online().StartRoutine(online().RequestStaticPayout(
            *option,
            [&answered](RequestPayoutResult r) {
                EXPECT_EQ(r, RequestPayoutResult::PayoutSuccessfull);
                answered = true;
            },
            ""));
        ASSERT_TRUE(host().RunUntil([&] { return answered; }, 60));
    }
    nlohmann::json BackendPayouts() { return CallJson("GET", "/payout/v1/payouts"); }

    PopupFactory* factory_ = nullptr;
    HostObject* window_ = nullptr;
    PayoutStatusVisualContainer* screen_ = nullptr;
};

TEST_F(PayoutStatusScreenTest, ListsEachPayoutNewestFirstAndScrollsToTheTop) {
    Start();
    Open();
    EXPECT_THAT(Rows(), IsEmpty());
    EXPECT_TRUE(PlaceholderShown());

    // Covers both payouts exactly: 10000 units for option 101 and 20000 for option 102.
    FundWallet(30000);
    Pay(101);
    Pay(102);
    Open();
    // Option 102 was paid last and stands first.
    EXPECT_THAT(Rows(), ElementsAre(std::pair{"$ 2.00", "Status - pending"},
                                    std::pair{"$ 1.00", "Status - pending"}));
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(screen_->scrollbar->direction, Scrollbar::Direction::BottomToTop);
    EXPECT_FLOAT_EQ(screen_->scrollbar->value, 1);

    Open();  // shown again: the rows are replaced, not added
    EXPECT_EQ(Rows().size(), 2u);

    HostObject* row = window_->Find("PayoutStatusScreen/ScrollView/Container")->GetChild(0);
    ASSERT_TRUE(host().CanPress(*row));
    host().Click(*row);
    host().RunFrames(1);
    EXPECT_THAT(Messages(), ElementsAre("Payments can take up to 24h to be processed."));
}

TEST_F(PayoutStatusScreenTest, APayoutOfAnOptionNoLongerOfferedIsLeftOut) {
    Start();
    FundWallet(10000);
    Pay(101);
    // The cache is rebuilt without option 101 after it was paid, so the backend's list holds a
    // payout whose option the game can no longer look up.
    std::vector<Online::PayoutOption> rest;
    for (const auto& option : payouts().options()) {
        if (option.id.id != 101) {
            rest.push_back(option);
        }
    }
    payouts().UpdateOptions(rest);
    Open();
    EXPECT_THAT(Rows(), IsEmpty());
    EXPECT_TRUE(PlaceholderShown());
    // The payout still exists on the backend; only the screen leaves it out.
    ASSERT_EQ(BackendPayouts().size(), 1u);
}

TEST_F(PayoutStatusScreenTest, AListThatCannotBeFetchedShowsThePlaceholder) {
    Start();
    FundWallet(10000);
    Pay(101);
    Open();
    ASSERT_EQ(Rows().size(), 1u);
    // With an error rate of 1.0 each request under this prefix fails, so the second opening gets
    // no list where the first one got a row.
    const nlohmann::json rules = {
        {"rules", {{{"prefix", "/payout/v1/payouts"}, {"errorRate", 1.0}, {"status", 404}}}}};
    ASSERT_FALSE(server_->Admin("PUT", "/faults", rules).is_null());
    Open();
    EXPECT_FALSE(screen_->loading());
    EXPECT_THAT(Rows(), IsEmpty()) << "the rows of the last showing are gone";
    EXPECT_TRUE(PlaceholderShown());
    // A failed fetch stays silent, unlike missing options, which open a popup.
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(PayoutStatusScreenTest, WithoutOptionsItSaysSoAndAsksForThemAgain) {
    Start();
    const nlohmann::json rules = {
        {"rules", {{{"prefix", "/payout/v1/options"}, {"errorRate", 1.0}, {"status", 503}}}}};
    ASSERT_FALSE(server_->Admin("PUT", "/faults", rules).is_null());
    // The fault is set before the cache is emptied; otherwise the refresh that opening the window
    // starts could fill the cache again.
    payouts().UpdateOptions({});
    Open();
    EXPECT_THAT(Messages(), ElementsAre(PayoutStatusVisualContainer::unavailableText));
    EXPECT_THAT(Rows(), IsEmpty());
    EXPECT_THAT(Entries(), IsEmpty());

    ASSERT_FALSE(server_->Admin("PUT", "/faults", {{"rules", nlohmann::json::array()}}).is_null());
    Open();  // the refresh started by the last opening has not been answered; this one is
    ASSERT_TRUE(host().RunUntil([] { return payouts().HaveOptions(); }, 60));
}

TEST_F(PayoutStatusScreenTest, OptionEntriesShowTheirOptionAndPictureAndPayOnce) {
    Start();
    Open();
    // Units, a line break, then the amount and currency without a space. A float of 1 in general
    // form prints as "1", not "1.00".
    EXPECT_THAT(Entries(),
                ElementsAre("10000\n1USD", "20000\n2USD", "50000\n5USD", "100000\n10USD"));
    PayoutOptionEntry& first = *screen_->optionEntries[0].get();
    ASSERT_TRUE(host().RunUntil([&] { return first.pictureDone(); }, 30));
    ASSERT_NE(first.backgroundImageRef->picture, nullptr);
    EXPECT_GT(first.backgroundImageRef->picture->texture->width, 0);

    // Enough for three payouts of 10000, so a double tap that paid twice would not be stopped by
    // the wallet and would leave 10000 instead of 20000.
    FundWallet(30000);
    ASSERT_TRUE(host().CanPress(first.gameObject()));
    host().Click(first.gameObject());
    host().RunFrames(1);
    host().Click(first.gameObject());  // a double tap
    host().RunFrames(1);
    EXPECT_TRUE(first.requestRunning());
    ASSERT_TRUE(host().RunUntil([&] { return !first.requestRunning(); }, 60));
    const nlohmann::json list = BackendPayouts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["optionId"], 101);
    EXPECT_EQ(online().WalletAmount(), 20000);

    // Once the first request has ended the same entry can pay again; only overlapping presses are
    // dropped.
    host().Click(first.gameObject());
    ASSERT_TRUE(host().RunUntil([&] { return BackendPayouts().size() == 2; }, 60));
    EXPECT_EQ(host().webViews().viewsCreated, 1) << "the second payout needs no login";
}

TEST_F(PayoutStatusScreenTest, PlacesWithoutAnOptionExplainThemselves) {
    Start();
    payouts().UpdateOptions({payouts().options()[0]});
    Open();
    EXPECT_THAT(Entries(), ElementsAre("10000\n1USD"));
    HostObject* empty = window_->Find("PayoutStatusScreen/Options/EmptyPlace1");
    ASSERT_TRUE(empty->activeSelf());
    EXPECT_FALSE(window_->Find("PayoutStatusScreen/Options/EmptyPlace0")->activeSelf());
    host().Click(*empty);
    host().RunFrames(1);
    EXPECT_THAT(Messages(), ElementsAre("Scratch more cards to discover awesome prizes!"));
}

TEST_F(PayoutStatusScreenTest, AnEntryWithoutAnOptionTakesNoPress) {
    Start();
    HostObject& object = loop().CreateObject("Entry");
    Button& button = object.AddComponent<Button>();
    auto& entry = object.AddComponent<PayoutOptionEntry>();
    entry.buttonRef = &button;
    // The button is assigned after the component was added, so the object goes off and on to run
    // OnEnable with the reference in place.
    object.SetActive(false);
    object.SetActive(true);
    EXPECT_FALSE(button.interactable);
    // Called directly, past the dead button, to reach the handler's own check for a missing
    // option.
    entry.OnButtonPressed();
    EXPECT_FALSE(entry.requestRunning());
    object.SetActive(false);
    EXPECT_FALSE(button.interactable);
}

}  // namespace
}  // namespace pw
