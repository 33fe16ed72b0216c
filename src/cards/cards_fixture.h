/*
 * Sets up the main menu's card part for tests and gives helpers to play a card, read the open
 * popups and press their buttons. StartCards builds services, managers and scene, starts the event
 * counting and hands in a prepared save last, then lets ten frames pass. The helpers rely on the
 * factory and screen it fills in, so it has to run first. Tests read results from the counters,
 * the popups or the saved record.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_container.h"
#include "cards/cards_screen.h"
#include "cards/feature_played_result.h"
#include "cards/levelup_popup_behaviour.h"
#include "cards/no_cards_placeholder.h"
#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "host/log.h"
#include "persistence/feature_save_fixture.h"
#include "persistence/player_profile_manager.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/victory_popup_behaviour.h"

namespace pw::testing {

// Counts the card flow's announcements.
struct CardEvents {
    int outOfCards = 0;
    int showWheel = 0;
    int levelups = 0;
    int refreshHud = 0;
    int claimed = 0;
    std::vector<BasicScratchCard*> topCards;
    std::vector<CurrencyValue> currencyChanges;

    void OnOutOfCards() { ++outOfCards; }
    void OnShowWheel() { ++showWheel; }
    void OnLevelup() { ++levelups; }
    void OnRefreshHud() { ++refreshHud; }
    void OnClaimed() { ++claimed; }
    void OnTopCard(BasicScratchCard* card) { topCards.push_back(card); }
    void OnCurrency(CurrencyValue value) { currencyChanges.push_back(value); }

    // Handlers are registered on this object's address, so it has to stay in place while it
    // listens.
    void Listen() {
        GlobalCallbacks::OutOfCardsDlg.Register(this, &CardEvents::OnOutOfCards);
        GlobalCallbacks::OnShowLuckyWheel.Register(this, &CardEvents::OnShowWheel);
        GlobalCallbacks::LevelupDlg.Register(this, &CardEvents::OnLevelup);
        GlobalCallbacks::OnRefreshHUD.Register(this, &CardEvents::OnRefreshHud);
        GlobalCallbacks::PrizeCardClaimedDlg.Register(this, &CardEvents::OnClaimed);
        GlobalCallbacks::NewTopCardDlg.Register(this, &CardEvents::OnTopCard);
        GlobalCallbacks::CurrencyChangedDlg.Register(this, &CardEvents::OnCurrency);
    }
};

// The main menu's card part on a loaded player: configuration, save, inventory, profile and
// feature saves, a canvas with the popup factory and the victory popups, and the card screen.
class CardsFixture : public FeatureSaveFixture {
  protected:
    void SetUp() override {
        FeatureSaveFixture::SetUp();
        Log::Clear();
        // The templates are in place before StartCards builds a popup factory.
        RegisterCardsPopupTemplates();
    }

    // Three tiers; victory types deliberately out of order; a super win at the 3rd and 6th card
    // of every round of 11.
    static Config CardsConfig() {
        Config config = TestConfig();
        config.general.maxAvailableCards = 20;
        config.general.cardRefreshTimerInSeconds = 3600;
        config.cardTiers = {
            {0, 0, 1.0, 100, 500}, {1, 100, 5.0, 500, 800}, {2, 300, 20.0, 800, 1000}};
        config.victoryTypes = {
            {VictoryType::EpicWin, 500}, {VictoryType::BigWin, 100}, {VictoryType::MegaWin, 1000}};
        // 3 x 2 + 5 x 1 = 11 cards make up the round.
        config.luckyCardCadence = {{3, 2}, {5, 1}};
        config.maxPrizeUnits = 1000;
        return config;
    }

    // Builds the scene and hands in the save object; `edit` prepares the player first.
    template <class Edit>
    void StartCards(Edit edit, Config config = CardsConfig()) {
        // Services come first with the configuration, then the managers, then the scene that uses
        // them.
        CreateServices(std::move(config));
        CreateFeatureManagers();
        loop().CreateObject("PlayerProfileManager").AddComponent<PlayerProfileManager>();
        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        factory_ = &BuildPopupFactory(loop(), canvas);
        HostObject& window = loop().CreateObject("CardsWindow", &canvas);
        screen_ = BuildCardsScreen(loop(), window);
        // Popups draw above the screens, as in the main menu.
        factory_->gameObject().SetAsLastSibling();
        // Listening starts before the save is handed in, so announcements made while loading are
        // counted as well.
        events_.Listen();

        // A player already set up today, so loading resets nothing the test prepares.
        SaveObject save = SaveObject::CreateNew();
        const std::int64_t today = TimerUtility::CurrentTime().Ticks();
        for (FeatureSave* record :
             {static_cast<FeatureSave*>(&save.basic), static_cast<FeatureSave*>(&save.prizes)}) {
            record->discovered = true;
            record->generalReset = today;
        }
        save.basic.available = 20;
        save.basic.luckyIsFTUE = false;
        // The test's edit runs after the defaults and can override them, such as the 20 available
        // cards.
        edit(save);
        HandIn(std::move(save));
        host().RunFrames(10);
    }
    void StartCards() {
        StartCards([](SaveObject&) {});
    }

    // Announces a played card with these rewards through the callback, so no card has to be
    // scratched; one frame is run for the reaction.
    void Play(std::vector<CurrencyValue> rewards) {
        GlobalCallbacks::BasicCardPlayedDlg.NotifyAction(
            FeaturePlayedResult{std::move(rewards), 0, false});
        host().RunFrames(1);
    }

    std::vector<BasePopup*> OpenPopups() const { return factory_->activePopups(); }
    template <class T>
    std::vector<T*> Open() const {
        // Keeps the factory's order and includes types derived from T, as dynamic_cast accepts
        // them.
        std::vector<T*> out;
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* typed = dynamic_cast<T*>(popup)) {
                out.push_back(typed);
            }
        }
        return out;
    }
    VictoryPopupBehaviour* OpenVictory() const {
        auto open = Open<VictoryPopupBehaviour>();
        // The last open one counts, and null is returned when there is none.
        return open.empty() ? nullptr : open.back();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (auto* popup : Open<SimplePopupBehaviour>()) {
            // A popup without a description still adds an entry, so the count of messages equals
            // the count of open simple popups.
            out.push_back(popup->description ? popup->description->text : "");
        }
        return out;
    }

    // A player's tap once the popup's buttons have unlocked.
    void Press(Button* button) {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with its
        // failure recorded.
        ASSERT_NE(button, nullptr);
        host().RunFor(1);
        host().Click(button->gameObject());
        host().RunFrames(2);
    }
    void Confirm() {
        VictoryPopupBehaviour* popup = OpenVictory();
        ASSERT_NE(popup, nullptr);
        Press(popup->okAction.get());
    }

    // Valid after StartCards, which fills in the screen this pointer comes from.
    CardContainer& container() { return *screen_.container; }
    static BasicCardFeatureSave& Basic() { return Saved().basic; }

    PopupFactory* factory_ = nullptr;
    CardsScreen screen_;
    CardEvents events_;
};

}  // namespace pw::testing
