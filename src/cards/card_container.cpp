/*
 * Keeps a stack of scratch cards on screen and carries a play through to the next card. A played
 * card is taken off the allowance, its rewards are credited and the victory popup opens;
 * confirming the popup either moves on to the next card or leaves the stack to the rebuild that a
 * level-up starts. Steps that must wait for frames or seconds run as routines, so they look up the
 * save and the stack again after waiting. The routines share the card list, the id of the last
 * rebuild and cooldownStarted_, which tells a rebuild without cards whether the cooldown still has
 * to be announced.
 */
#include "cards/card_container.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "cards/auto_spin_control.h"
#include "cards/card_visual_holder.h"
#include "cards/payout_service.h"
#include "cards/rating_prompt.h"
#include "cards/tier_levelup.h"
#include "core/game_debug_console.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "host/log.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"
#include "ui/victory_popup_behaviour.h"

namespace pw {
namespace {

// Null also while the save is still loading, so callers need just one check for both cases.
BasicCardSaveManager* BasicCards() {
    BasicCardSaveManager* m = BasicCardSaveManager::instance();
    return m != nullptr && m->isLoaded() ? m : nullptr;
}

void RequestSave() {
    if (SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
}

// Points into the loading manager's own config and is null until loading has finished.
const Config* Configuration() {
    CsvLoadingManager* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished ? &csv->config : nullptr;
}

}  // namespace

void CardContainer::OnCreated() {
    // Registered from creation to destruction, unlike the card-played callback, which follows
    // enable and disable.
    GlobalCallbacks::LevelupDlg.Register(this, &CardContainer::ResetCards);
    StartRoutine(StartUp());
}

void CardContainer::OnDestroy() {
    GlobalCallbacks::LevelupDlg.Unregister(this, &CardContainer::ResetCards);
}

void CardContainer::OnEnable() {
    GlobalCallbacks::BasicCardPlayedDlg.Register(this, &CardContainer::OnCardPlayed);
    RatingPrompt::Current().TryShowRatePopup();
    ActivateTopCard();
}

void CardContainer::OnDisable() {
    GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &CardContainer::OnCardPlayed);
}

FrameRoutine CardContainer::StartUp() {
    co_await Until{[] { return BasicCards() != nullptr; }};
    co_await Until{[] { return Configuration() != nullptr; }};
    // A start with no cards counts as a cooldown already running, so a level-up rebuild does not
    // announce it a second time.
    cooldownStarted_ = BasicCards()->GetAvailable() <= 0;
    co_await BuildStack();
}

FrameRoutine CardContainer::BuildStack() {
    for (int i = 0; i < 5; ++i) {
        co_await EndOfFrame{};
    }
    // Looked up after the five frames, so the count includes changes made during the wait.
    BasicCardSaveManager* basic = BasicCards();
    const std::int32_t available = basic != nullptr ? basic->GetAvailable() : 0;
    if (available <= 0) {
        co_return;
    }
    // With nMaxShow at 4, an allowance of 20 shows 4 cards and an allowance of 3 shows 3.
    PushCards(std::min(nMaxShow, available));
    co_await EndOfFrame{};
    // The stack may have been emptied during the frame just waited.
    if (!cards.empty()) {
        GlobalCallbacks::NewTopCardDlg.NotifyAction(cards[0].get());
    }
}

void CardContainer::ResetCards() {
    // Two level-ups in a row rebuild once, for the tier reached last.
    StopRoutine(rebuild_);
    // A stopped rebuild may already have made its cards; the new one starts by destroying whatever
    // the list holds, so none are doubled.
    rebuild_ = StartRoutine(Rebuild());
}

FrameRoutine CardContainer::Rebuild() {
    for (auto& ref : cards) {
        if (BasicScratchCard* card = ref.get()) {
            card->Deactivate();
            card->gameObject().Destroy();
        }
    }
    // Emptied before the one-second pause, so code running meanwhile finds no top card instead of
    // one being destroyed.
    cards.clear();
    co_await Seconds{1};
    co_await BuildStack();
    // A level-up on the last card moves on to no next card; without this the player would be
    // left with no cards, no wheel and no cooldown until the next start. A cooldown already
    // started (a level-up while out of cards) keeps its end: the player waits for that one.
    // (The saved end alone cannot tell: a device clock set back leaves a spent end ahead.)
    BasicCardSaveManager* basic = BasicCards();
    if (basic != nullptr && basic->GetAvailable() <= 0 && !cooldownStarted_) {
        ShowNextCard();
    }
}

const CardContainer::CardTemplate* CardContainer::TemplateForTier(std::int32_t tier) const {
    if (cardTemplates.empty()) {
        return nullptr;
    }
    const auto last = static_cast<std::int32_t>(cardTemplates.size()) - 1;
    // With three templates, tier 5 gives index 2 and a negative tier gives index 0. The pointer
    // refers into cardTemplates and holds only while that list is unchanged.
    return &cardTemplates[static_cast<std::size_t>(std::clamp(tier, 0, last))];
}

Vec2 CardContainer::CardPosition(std::size_t k) const {
    Vec2 at;
    if (auto ref = refRT.lock()) {
        at = ref->rect().anchoredPosition;
    }
    // The third card has k = 2 and lies 14 to the right of and above the top card's place.
    const float offset = kCardOffset * static_cast<float>(k);
    return {at.x + offset, at.y + offset};
}

void CardContainer::PushCards(std::int32_t nCards) {
    BasicCardSaveManager* basic = BasicCards();
    const CardTemplate* made = TemplateForTier(basic != nullptr ? basic->GetTier() : 0);
    if (made == nullptr) {
        Log::Error("CardContainer: no card template");
        return;
    }
    // nCards is the size to reach, not the number to add: with 3 cards present and nCards 4, a
    // single card is made, at index 3.
    for (auto i = static_cast<std::int32_t>(cards.size()); i < nCards; ++i) {
        BasicScratchCard& card = (*made)(gameObject());
        HostObject& object = card.gameObject();
        object.rect().anchoredPosition = CardPosition(static_cast<std::size_t>(i));
        cards.emplace_back(&card);
        // Each new card lies behind the ones before it.
        object.SetAsFirstSibling();
    }
}

void CardContainer::RemoveTopCard() {
    if (cards.empty()) {
        return;
    }
    // Kept before the erase, which drops the list's own reference.
    ComponentRef<BasicScratchCard> removed = cards.front();
    cards.erase(cards.begin());
    // Each remaining card moves up one index, so the new top card lands on the reference position.
    for (std::size_t k = 0; k < cards.size(); ++k) {
        if (BasicScratchCard* card = cards[k].get()) {
            card->gameObject().rect().anchoredPosition = CardPosition(k);
        }
    }
    if (BasicScratchCard* card = removed.get()) {
        // Switched off first, so it disappears whenever the destruction takes effect.
        card->gameObject().SetActive(false);
        card->gameObject().Destroy();
    }
}

void CardContainer::OnCardPlayed(FeaturePlayedResult playResult) {
    // A new play ends the earlier cooldown's claim; if this was the last card and it levels up,
    // the rebuild can start a fresh one.
    cooldownStarted_ = false;
    if (BasicCardSaveManager* basic = BasicCards()) {
        basic->AddAvailable(-1);
        basic->AddPlayed(1);
    }
    // Requested before crediting, so the spent card is put up for saving whatever happens to the
    // rewards.
    RequestSave();
    for (const CurrencyValue& reward : playResult.rewardList) {
        // One reward that cannot be credited must not cost the player the others.
        try {
            InventoryManager* inventory = InventoryManager::instance();
            if (inventory == nullptr) {
                // Thrown so that a missing inventory takes the same logging path as a failed
                // credit.
                throw std::runtime_error("no inventory");
            }
            inventory->AddAmount(reward.currency, reward.value, "wheel");
            // Reached only when AddAmount did not throw, so listeners hear of credited amounts
            // alone.
            GlobalCallbacks::CurrencyChangedDlg.NotifyAction(reward);
        } catch (const std::exception& e) {
            const std::string line = std::string(" exception:  ") + e.what();
            Log::Error(line);
            if (GameDebugConsole* console = GameDebugConsole::instance()) {
                console->WriteLine(line);
            }
        }
    }
    RequestSave();
    ShowVictoryPopup(playResult.rewardList);
}

VictoryType CardContainer::VictoryTypeFor(const std::vector<CurrencyValue>& rewards) {
    double coinSum = 0;
    for (const CurrencyValue& reward : rewards) {
        if (reward.currency == Currency::Coin) {
            coinSum += reward.value;
        }
    }
    VictoryType type = VictoryType::Standard;
    if (const Config* config = Configuration()) {
        for (const VictoryTier& tier : config->victoryTypes) {
            // The loop goes on after a match: 600 coins against triggers 500 and then 100 end with
            // the second entry's type.
            if (coinSum >= tier.coinTrigger) {
                type = tier.type;
            }
        }
    }
    return type;
}

void CardContainer::ShowVictoryPopup(std::vector<CurrencyValue> rewards) {
    PopupFactory* factory = PopupFactory::instance();
    if (factory == nullptr) {
        Log::Error("CardContainer: no popup factory for the victory popup");
        return;
    }
    // Worked out before the call, because the rewards are moved away in its arguments.
    const VictoryType type = VictoryTypeFor(rewards);
    // The callback holds a reference to the container that it checks first, so confirming after
    // the container is gone does nothing.
    VictoryPopupBehaviour* popup = factory->ShowVictoryPopup(
        type, std::move(rewards), [self = ComponentRef<CardContainer>(this)] {
            if (CardContainer* container = self.get()) {
                container->OnVictoryConfirmed();
            }
        });
    if (popup != nullptr && AutoSpinControl::Current().IsAutoSpin()) {
        StartRoutine(CloseVictoryPopup(ComponentRef<VictoryPopupBehaviour>(popup)));
    }
}

void CardContainer::OnVictoryConfirmed() {
    // A level-up rebuilds the stack instead; without the level-up service nothing moves on.
    TierLevelup* levelup = TierLevelup::instance();
    if (levelup != nullptr && !levelup->IsTierLevelup()) {
        Transition();
    }
}

FrameRoutine CardContainer::CloseVictoryPopup(ComponentRef<VictoryPopupBehaviour> popup) {
    co_await Seconds{autoSpinVictoryDelay};
    VictoryPopupBehaviour* shown = popup.get();
    // Everything is checked again after the delay. A popup already closing was confirmed by hand,
    // and a second confirm would skip a card.
    if (shown == nullptr || !AutoSpinControl::Current().IsAutoSpin() ||
        !shown->gameObject().activeInHierarchy() || shown->hiding()) {
        co_return;
    }
    if (Button* ok = shown->okAction.get()) {
        // Runs the button's own handlers, the same path as a tap.
        ok->onClick.Invoke();
    }
}

void CardContainer::Transition() {
    RemoveTopCard();
    BasicCardSaveManager* basic = BasicCards();
    if (basic != nullptr && basic->ShouldShowLuckyCard()) {
        // This adds a second play to the count, while the allowance drops only once, in
        // OnCardPlayed.
        ShowSuperWin();
        ShowNextCard();
        AutoSpinControl::Current().SetAutoSpin(false);
        return;
    }
    ShowNextCard();
    ActivateTopCard();
    AutoSpinControl::Current().TryAutoSpin();
}

std::int32_t CardContainer::BackIndexFor(std::int32_t units, std::int32_t backs,
                                         double maxPrizeUnits) {
    // Without a top prize there is no scale to place the prize on.
    if (!(maxPrizeUnits > 0)) {
        return 0;
    }
    // Multiplied in 64 bits: 2000000000 units times 4 backs is 8000000000, too large for 32 bits,
    // and divided by 1e9 gives 8.
    const double index =
        static_cast<double>(static_cast<std::int64_t>(units) * backs) / maxPrizeUnits;
    // 999 units of 1000 with 5 backs give 4.995, cut to 4. The clamp comes first because
    // converting an out-of-range double to an integer is undefined.
    return static_cast<std::int32_t>(std::trunc(std::clamp(index, -2147483648.0, 2147483647.0)));
}

void CardContainer::ShowSuperWin() {
    CardVisualHolder* visuals = CardVisualHolder::instance();
    const std::int32_t backs = visuals != nullptr ? visuals->GetMaxDifferentBacks() : 0;
    const std::int32_t units = PayoutService::Current().GetNewPayoutInUnits();
    const Config* config = Configuration();
    const std::int32_t backIndex =
        BackIndexFor(units, backs, config != nullptr ? config->maxPrizeUnits : 0);

    PrizeCardSaveManager* prizes = PrizeCardSaveManager::instance();
    if (prizes != nullptr && prizes->isLoaded()) {
        if (prizes->GetAvailableSlots() >= 1) {
            prizes->AddNewPrize(units, backIndex);
        } else {
            // With no free slot the prize is not stored, yet the popup below still shows it.
            prizes->AddBadPrize();
        }
    } else {
        Log::Error("CardContainer: super win without the prize card save; the prize is lost");
    }
    if (BasicCardSaveManager* basic = BasicCards()) {
        basic->AddPlayed(1);
    }
    RequestSave();
    if (PopupFactory* factory = PopupFactory::instance()) {
        factory->ShowSuperWinPopup(backIndex, {});
    }
}

void CardContainer::ShowNextCard() {
    StartRoutine(NextCardAfterFrame());
}

FrameRoutine CardContainer::NextCardAfterFrame() {
    co_await EndOfFrame{};
    BasicCardSaveManager* basic = BasicCards();
    // A save that is not available is treated like an empty allowance.
    if (basic == nullptr || basic->GetAvailable() <= 0) {
        // Set before the announcement, so listeners that lead back here already see the cooldown
        // as started.
        cooldownStarted_ = true;
        GlobalCallbacks::OutOfCardsDlg.NotifyAction();
    } else {
        ActivateWheel();
    }
}

void CardContainer::ActivateWheel() {
    cooldownStarted_ = false;
    GlobalCallbacks::OnShowLuckyWheel.NotifyAction();
}

void CardContainer::ActivateTopCard() {
    StartRoutine(TopCardAfterFrames());
}

FrameRoutine CardContainer::TopCardAfterFrames() {
    co_await EndOfFrame{};
    co_await EndOfFrame{};
    // Checked after both frames, so the card announced is the one on top by then.
    if (!cards.empty()) {
        GlobalCallbacks::NewTopCardDlg.NotifyAction(cards[0].get());
    }
}

}  // namespace pw
