/*
 * Runs a reel-based slots game from the button press to the payout. Spin draws the result and
 * takes payment or shows an ad, then StartSpin launches DoSpin, which picks a stop cell per reel,
 * runs a ReelAnimation for each and waits on reelRunning_ until they have stopped. Three settle
 * steps then update the jackpot, collect minigame symbols and credit the reward; the flags in
 * settled_ let DoDisable complete them if the machine closes mid-spin. Init must come before
 * DoStart, which copies the rewards into the cells, and DoEnable must follow to lay the cells out
 * and turn the buttons on.
 */
#include "slots/slots_machine.h"

#include <cmath>
#include <exception>
#include <string>

#include "cards/reward_generator.h"
#include "cards/rewarded_ads.h"
#include "cards/tier_levelup.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "host/log.h"
#include "host/tween.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"
#include "ui/popup_factory.h"
#include "ui/sound_manager.h"

namespace pw {
namespace {

constexpr Color kButtonOff{1, 1, 1, 0.5f};
constexpr float kStartVolume = 0.8f;
// Taken off a diminishing reel's volume at each tick: from 0.8 in steps of 0.05 it fades out after
// about sixteen ticks, well before a long spin ends.
constexpr float kVolumeStep = 0.05f;
constexpr float kPitchStep = 0.01f;
// Seconds between two looks at reelRunning_ in DoSpin, so the payout can follow the last reel's
// stop by up to about this long.
constexpr float kWaitStep = 0.2f;
constexpr float kAfterCreditSeconds = 0.5f;

// The size of the free allowance, used both for the "count/max" text and as the refill amount.
// Without a loaded config it is 0, so a refill then adds nothing.
std::int32_t MaxSpins() {
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    return csv != nullptr ? csv->config.general.freeSlots : 0;
}

void PlayTick(float pitch, float volume) {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlaySound(SoundType::Slots1, pitch, volume);
    }
}

std::string SpinsText(std::int32_t count, std::int32_t max) {
    return std::to_string(count) + "/" + std::to_string(max) + " <sprite index=2>";
}

}  // namespace

// Maps the share of time gone to the share of the way covered. At t = 0.5, u is 0.5 and the result
// 1 - 0.0625 = 0.9375, so half the time is left for the last sixteenth of the way.
float SlotsMachine::DefaultAngleCurve(float t) {
    // Quartic ease-out: a fast start and a long slow run-in onto the pay line, exactly 1 at
    // the end.
    const float u = 1 - t;
    return 1 - u * u * u * u;
}

void SlotsMachine::RequestSave() {
    if (SaveManager* save = SaveManager::instance()) {
        save->RequestSave();
    }
}

// A list with no entries and a list of zero amounts both count as empty; one positive amount is
// enough to make a win. ChooseTargets relies on this to tell a losing row from a winning one.
bool SlotsMachine::IsRewardEmpty(const std::vector<CurrencyValue>& list) {
    for (const CurrencyValue& amount : list) {
        if (amount.value > 0) {
            return false;
        }
    }
    return true;
}

void SlotsMachine::Init(Currency currency, const SpinParams& params,
                        const std::vector<RewardData>& list) {
    slotsCurrency = currency;
    slotsParams = params;
    rewards = list;
}

void SlotsMachine::DoStart() {
    rows.clear();
    // A parent that has expired still adds an empty reel, so the index into rows stays the same as
    // the index into cellParents.
    for (const auto& parentRef : cellParents) {
        std::vector<SlotsCell*> reel;
        if (auto parent = parentRef.lock()) {
            for (const auto& child : parent->children()) {
                if (auto* cell = child->GetComponent<SlotsCell>()) {
                    reel.push_back(cell);
                }
            }
        }
        rows.push_back(std::move(reel));
    }
    // The first reel sets the strip length for the whole machine; the other reels are expected to
    // have as many cells.
    nCells = rows.empty() ? 0 : static_cast<std::int32_t>(rows.front().size());
    fullCircle = cellHeight * static_cast<float>(nCells);
    currentOffsets.assign(rows.size(), 0.0f);
    currentFocusedIndexes.assign(rows.size(), nCells / 2);
    reelRunning_.assign(rows.size(), false);
    // A mismatch is only logged. Cells past the end of the table get no reward or symbol here, and
    // DrawReward turns down an index that lies outside either the table or the strip.
    if (static_cast<std::size_t>(nCells) != rewards.size()) {
        Log::Warning("SlotsMachine: the reels have " + std::to_string(nCells) + " cells for " +
                     std::to_string(rewards.size()) + " rewards");
    }
    for (auto& reel : rows) {
        for (std::size_t j = 0; j < reel.size(); ++j) {
            SlotsCell* cell = reel[j];
            cell->index = static_cast<std::int32_t>(j);
            cell->cellHeight = cellHeight;
            if (j < rewards.size()) {
                cell->SetReward(rewards[j].item.rewards);
                cell->SetSymbol(rewards[j].symbol);
            }
            // The argument grows along the strip: 0.2 for cell 0, 0.3 for cell 5.
            cell->Appear(0.2f + 0.02f * static_cast<float>(j));
        }
    }
    spotLights.clear();
    if (auto lights = spotLightParent.lock()) {
        spotLights = lights->GetComponentsInChildren<SlotLight>(true);
    }
    started_ = true;
}

// Each routine is stopped before its successor starts, so two of them don't write to the same
// label or cells. The buttons are left alone here; ArrangeCells turns them on once the strips are
// laid out.
void SlotsMachine::DoEnable() {
    RequestSave();
    StopRoutine(jackpotCount_);
    jackpotCount_ = StartRoutine(CountJackpot(0, GetJackpot()));
    UpdateSpins();
    StopRoutine(arrange_);
    arrange_ = StartRoutine(ArrangeCells());
}

FrameRoutine SlotsMachine::ArrangeCells() {
    co_await EndOfFrame{};
    // Both cases give the whole number nCells / 2, the index put on the pay line. With a cell
    // height of 200, seven cells get offsets from -600 to 600 around cell 3, and eight get -800 to
    // 600 around cell 4, which fits the half-open range PlaceReel keeps.
    const float c =
        nCells % 2 == 1 ? static_cast<float>(nCells - 1) / 2 : static_cast<float>(nCells) / 2;
    for (auto& reel : rows) {
        for (std::size_t j = 0; j < reel.size(); ++j) {
            SlotsCell* cell = reel[j];
            cell->SetOffset(cellHeight * (static_cast<float>(j) - c), cellHeight);
        }
    }
    // The strips start again with the middle cell on the pay line, as the indexes say.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The offset and the focused index describe the same position and must change together:
        // ReelAnimation works out its travel from the index but starts from the offset.
        currentOffsets[r] = 0;
        currentFocusedIndexes[r] = nCells / 2;
        PlaceReel(r, 0);
    }
    co_await EndOfFrame{};
    SetButtons(true);
}

void SlotsMachine::DoDisable() {
    arrange_ = {};
    spins_ = {};
    jackpotCount_ = {};
    if (spinning_) {
        // A spin that is paid for pays out even when the machine is closed under it.
        spin_ = {};
        // Converting to an unsigned type makes a negative index fail this check as well, and an
        // index outside the table gives an empty list, which SettleCredit accepts without paying.
        const std::vector<CurrencyValue> rewardList =
            static_cast<std::size_t>(playResult.rewardIndex) < rewards.size()
                ? rewards[static_cast<std::size_t>(playResult.rewardIndex)].item.rewards
                : std::vector<CurrencyValue>{};
        // Steps that DoSpin has already done are skipped through settled_. Closing during the
        // pause after the credit, for example, doesn't pay the reward a second time.
        SettleJackpot();
        SettleCollection();
        SettleCredit(rewardList);
        // The reels count as having arrived at their targets, since the animations won't get to
        // record it. The size check covers targets_, which is empty until the first spin chooses
        // its stops.
        for (std::size_t r = 0; r < reelRunning_.size() && r < targets_.size(); ++r) {
            currentFocusedIndexes[r] = targets_[r];
            reelRunning_[r] = false;
        }
        Finish();
    }
    // Cells are gathered at the origin while the machine is closed; ArrangeCells spreads them out
    // again from their index on the next enable.
    for (auto& reel : rows) {
        for (SlotsCell* cell : reel) {
            cell->gameObject().rect().anchoredPosition = {0, 0};
            cell->positionY = 0;
        }
    }
    // Set after Finish, which has just turned the buttons on through SetButtons.
    buttonsOn_ = false;
}

void SlotsMachine::OnDisable() {
    DoDisable();
}

// Records the state even when some of the buttons aren't in the layout; those are skipped.
void SlotsMachine::SetButtons(bool on) {
    buttonsOn_ = on;
    for (Button* button : {spinButton.get(), secondSpinButton.get(), closeButton.get()}) {
        if (button == nullptr) {
            continue;
        }
        button->interactable = on;
        if (auto* image = button->GetComponent<Image>()) {
            image->color = on ? Color{} : kButtonOff;
        }
    }
}

// Does nothing while inactive, which loses no update because DoEnable calls it again. Stopping the
// pending routine first folds several calls in one frame into one refresh.
void SlotsMachine::UpdateSpins() {
    if (!isActiveAndEnabled()) {
        return;
    }
    StopRoutine(spins_);
    spins_ = StartRoutine(UpdateSpinsAtEndOfFrame());
}

FrameRoutine SlotsMachine::UpdateSpinsAtEndOfFrame() {
    co_await EndOfFrame{};
    InventoryManager* inventory = InventoryManager::instance();
    if (inventory == nullptr) {
        co_return;
    }
    // Read after the wait, so changes made to the inventory earlier in the frame are included.
    const std::int32_t count = inventory->GetCount(slotsCurrency);
    const std::int32_t max = MaxSpins();
    if (count > 0) {
        if (RefreshTimer* timer = spinsTimer.get()) {
            // A countdown left from an empty allowance must not refill on top of bought spins.
            timer->Stop();
        }
        if (Label* label = buttonText.get()) {
            label->text = "Spin " + SpinsText(count, max);
        }
        co_return;
    }
    RefreshTimer* timer = spinsTimer.get();
    if (timer == nullptr) {
        co_return;
    }
    // The countdown can outlast the machine, so its callback holds a reference that it checks
    // instead of a bare this pointer.
    ComponentRef<SlotsMachine> self(this);
    timer->SetTimer(
        "{0}", DateTime(GetTimer().Get()),
        [self] {
            if (SlotsMachine* machine = self.get()) {
                machine->RefillSpins();
            }
        },
        "");
}

// Runs when the countdown ends. The countdown is set only at a count of zero and stopped once a
// refresh finds spins, which is why the text can show max/max without reading the count again.
void SlotsMachine::RefillSpins() {
    InventoryManager* inventory = InventoryManager::instance();
    if (inventory == nullptr) {
        return;
    }
    const std::int32_t max = MaxSpins();
    inventory->AddCount(slotsCurrency, max, "wheel");
    RequestSave();
    if (Label* label = buttonText.get()) {
        label->text = SpinsText(max, max);
    }
}

// Leaves a valid result in playResult and sets hasDraw_, or returns false with the earlier
// playResult untouched. Exceptions from the generator are logged and turned into false, so a
// failed draw simply ends the button press.
bool SlotsMachine::DrawReward() {
    hasDraw_ = false;
    RewardGenerator* generator = RewardGenerator::instance();
    if (generator == nullptr) {
        Log::Error("SlotsMachine: no reward generator to draw the spin from");
        return false;
    }
    std::optional<FeaturePlayedResult> drawn;
    try {
        drawn = generator->GetSlotsRewardIndex(Currency::LuckySlots, true);
    } catch (const std::exception& e) {
        Log::Error(std::string("SlotsMachine: the spin cannot be drawn: ") + e.what());
        return false;
    }
    // The index is used twice, as a row of the reward table and as a cell of the strip, so it has
    // to fit both.
    if (!drawn || drawn->rewardIndex < 0 ||
        static_cast<std::size_t>(drawn->rewardIndex) >= rewards.size() ||
        drawn->rewardIndex >= nCells) {
        Log::Error("SlotsMachine: the drawn reward lies outside the reels' strip");
        return false;
    }
    playResult = *drawn;
    hasDraw_ = true;
    return true;
}

// Modes that pay directly start the spin here; the ad modes only ask for an ad, and
// AdSpinCompleted starts the spin later with the result drawn now. A press during a spin, or
// before DoStart, is ignored.
void SlotsMachine::Spin(int imode) {
    if (spinning_ || !started_ || !isActiveAndEnabled()) {
        return;
    }
    // Drawn before anything is paid, so a draw that fails costs nothing.
    if (!DrawReward()) {
        return;
    }
    InventoryManager* inventory = InventoryManager::instance();
    PopupFactory* popups = PopupFactory::instance();
    switch (static_cast<SpinMode>(imode)) {
        case SpinMode::needOnlyCurrency: {
            const std::int32_t count =
                inventory != nullptr ? inventory->GetCount(slotsCurrency) : 0;
            if (count <= 0) {
                if (popups != nullptr) {
                    popups->ShowSimplePopup("", "You don't have enough spins.\nCome back later!");
                }
                return;
            }
            inventory->AddCount(slotsCurrency, -1, "wheel");
            // Takes the count from before the deduction, so a count of 1 means the spin just taken
            // was the last.
            PayLastSpinTimer(count);
            StartSpin();
            return;
        }
        case SpinMode::needOnlyAds:
            WatchAdForSpin(false);
            return;
        case SpinMode::needCurrencyAndAds:
            // The count is checked before the ad is offered, but the spin is taken only after the
            // ad has been watched, so an abandoned ad costs nothing.
            if (inventory != nullptr && inventory->GetCount(slotsCurrency) > 0) {
                WatchAdForSpin(true);
            }
            return;
        case SpinMode::needCoins: {
            const CsvLoadingManager* csv = CsvLoadingManager::instance();
            const std::int32_t price = csv != nullptr ? csv->config.luckySlots.coinPrice : 0;
            if (inventory != nullptr && inventory->GetCount(Currency::Coin) >= price) {
                inventory->AddCount(Currency::Coin, -price, "slots");
                // Listeners receive the change, not the new balance: a price of 50 is announced as
                // -50.
                GlobalCallbacks::CurrencyChangedDlg.NotifyAction(
                    CurrencyValue(Currency::Coin, -static_cast<double>(price)));
                StartSpin();
            } else if (popups != nullptr) {
                popups->ShowSimplePopup("", "You don't have enough <sprite index=" +
                                                std::to_string(SpriteIndex(Currency::Coin)) +
                                                ">.\nCome back later!");
            }
            return;
        }
    }
}

void SlotsMachine::PayLastSpinTimer(std::int32_t countBefore) {
    // With 1 spin before payment none is left and the refill moment is set; with 2 one remains and
    // the timer is untouched.
    if (countBefore <= 1) {
        SetTimer(slotsParams.refreshTimer);
    }
}

void SlotsMachine::WatchAdForSpin(bool onCurrency) {
    ComponentRef<SlotsMachine> self(this);
    RewardedAds::Current().WatchRewardedAdWithAction(
        "lucky_slots",
        [self, onCurrency] {
            if (SlotsMachine* machine = self.get()) {
                machine->AdSpinCompleted(onCurrency);
            }
        },
        nullptr);
}

void SlotsMachine::AdSpinCompleted(bool onCurrency) {
    // The machine may have been closed, or another spin started, while the ad ran. StartSpin
    // clears hasDraw_, so two ad callbacks can't both spend the same draw.
    if (spinning_ || !hasDraw_ || !isActiveAndEnabled()) {
        return;
    }
    InventoryManager* inventory = InventoryManager::instance();
    if (onCurrency && inventory != nullptr) {
        const std::int32_t count = inventory->GetCount(slotsCurrency);
        // Checked again because the count may have changed during the ad; this keeps it from going
        // below zero.
        if (count > 0) {
            inventory->AddCount(slotsCurrency, -1, "wheel");
            // The same rule as a spin paid with spins: the last one starts the refill.
            PayLastSpinTimer(count);
        }
    }
    StartSpin();
}

// The per-spin state is cleared before the routine starts, because the settle steps skip whatever
// settled_ marks as done. Clearing collected_ here and not in Finish keeps lastCollected readable
// between spins.
void SlotsMachine::StartSpin() {
    spinning_ = true;
    hasDraw_ = false;
    settled_ = {};
    collected_ = 0;
    spin_ = StartRoutine(DoSpin());
}

// Fills targets_ with one cell index per reel. A reward with a positive amount puts each reel on
// the drawn row; otherwise the stops are random and are then checked for an accidental line.
void SlotsMachine::ChooseTargets(const std::vector<CurrencyValue>& rewardList) {
    const std::size_t reels = rows.size();
    targets_.assign(reels, playResult.rewardIndex);
    if (!IsRewardEmpty(rewardList) || nCells == 0) {
        return;
    }
    Random& random = loop().random();
    // Losing stops come from the start of the strip: three reels with seven cells draw from a
    // range of 3. Taking the smaller number keeps the index on the strip when there are more reels
    // than cells.
    const int range = std::min(static_cast<int>(reels), nCells);
    for (std::size_t r = 0; r < reels; ++r) {
        targets_[r] = random.Range(0, range);
    }
    if (reels < 2) {
        return;
    }
    // A row of one real symbol reads as a win; an empty reward never shows one. Blank cells
    // (rows without a symbol, the losing rows of the tables) read as no line at all.
    const auto symbolAt = [this](std::size_t reel, std::int32_t cell) {
        return rows[reel][static_cast<std::size_t>(cell)]->GetSymbol();
    };
    const SymbolType first = symbolAt(0, targets_[0]);
    if (first == SymbolType::None) {
        return;
    }
    for (std::size_t r = 1; r < reels; ++r) {
        // One differing reel is enough to break the line, so a pair on three reels is left as it
        // is.
        if (symbolAt(r, targets_[r]) != first) {
            return;
        }
    }
    // The last reel moves off the line: onto a blank cell where the strip has one, so the
    // losing spin shows no other prize symbol (nor collects one), else onto another symbol.
    const std::size_t last = reels - 1;
    // The scan starts at a random cell and wraps, so the replacement isn't always the first fit.
    // With seven cells and start 5 it visits 5, 6, 0, 1, 2, 3, 4. A blank ends it at once, while
    // the first differing symbol is only remembered in case no blank turns up.
    const int start = random.Range(0, nCells);
    std::int32_t other = -1;
    for (int k = 0; k < nCells; ++k) {
        const std::int32_t cell = (start + k) % nCells;
        const SymbolType symbol = symbolAt(last, cell);
        if (symbol == SymbolType::None) {
            targets_[last] = cell;
            return;
        }
        if (symbol != first && other < 0) {
            other = cell;
        }
    }
    if (other >= 0) {
        targets_[last] = other;
    }
}

FrameRoutine SlotsMachine::DoSpin() {
    // A copy, because the list is used again after several waits, during which Init could replace
    // rewards.
    const std::vector<CurrencyValue> rewardList =
        rewards[static_cast<std::size_t>(playResult.rewardIndex)].item.rewards;
    IncrementSpins(playResult);
    SetButtons(false);
    ChooseTargets(rewardList);

    for (SlotLight* light : spotLights) {
        light->StartAnimate();
    }
    Random& random = loop().random();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Set before the reel's routine starts, so the waiting loop below can't mistake a reel
        // that has yet to move for one that has stopped.
        reelRunning_[r] = true;
        // The last reel gets false for diminishing, so its ticks keep their volume up to the final
        // stop while the earlier reels fade out.
        StartRoutine(ReelAnimation(static_cast<std::int32_t>(r), targets_[r], r + 1 < rows.size()));
        co_await Seconds{random.Range(0.15f, 0.25f)};
    }
    while (true) {
        bool running = false;
        for (bool reel : reelRunning_) {
            running = running || reel;
        }
        if (!running) {
            break;
        }
        co_await Seconds{kWaitStep};
    }
    for (SlotLight* light : spotLights) {
        light->StopAnimate();
    }
    // Settling waits until the reels have stopped, so the jackpot label and the inventory don't
    // give the result away. The rewards are credited before the pause and the popup, so closing
    // the machine from here on loses nothing.
    SettleJackpot();
    SettleCollection();
    if (!rewardList.empty()) {
        SettleCredit(rewardList);
        co_await Seconds{kAfterCreditSeconds};
        for (const CurrencyValue& amount : rewardList) {
            if (amount.currency == Currency::Coin) {
                GlobalCallbacks::CurrencyChangedDlg.NotifyAction(amount);
            }
        }
        if (PopupFactory* popups = PopupFactory::instance()) {
            popups->ShowVictoryPopup(VictoryType::Standard, rewardList, [] {
                if (TierLevelup* levelup = TierLevelup::instance()) {
                    levelup->IsTierLevelup();
                }
            });
        }
    }
    spin_ = {};
    Finish();
}

void SlotsMachine::SettleJackpot() {
    if (settled_.jackpot) {
        return;
    }
    settled_.jackpot = true;
    // Read before the update, so the label can count up from the old amount to the new one.
    const std::int32_t old = GetJackpot();
    UpdateJackpot(slotsParams.coinPrice);
    RequestSave();
    StopRoutine(jackpotCount_);
    jackpotCount_ = {};
    // The counting routine needs an active machine; when it is closing, the final amount is
    // written directly.
    if (isActiveAndEnabled()) {
        jackpotCount_ = StartRoutine(CountJackpot(old, GetJackpot()));
    } else if (Label* label = jackpotLabel.get()) {
        label->text = std::to_string(GetJackpot());
    }
}

void SlotsMachine::SettleCollection() {
    if (settled_.collected) {
        return;
    }
    // Marked before the checks, so a spin that finds the save or config not ready collects nothing
    // and isn't tried again.
    settled_.collected = true;
    const LuckySlotsSaveManager* slotsSave = LuckySlotsSaveManager::instance();
    InventoryManager* inventory = InventoryManager::instance();
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    if (slotsSave == nullptr || !slotsSave->isLoaded() || inventory == nullptr || csv == nullptr) {
        return;
    }
    const SymbolType target = slotsSave->GetMinigameSymbol();
    if (target == SymbolType::None) {
        return;
    }
    const std::int32_t max = csv->config.general.maxSlotsMinigameItems;
    for (std::size_t r = 0; r < rows.size() && r < targets_.size(); ++r) {
        const auto cell = static_cast<std::size_t>(targets_[r]);
        if (cell >= rows[r].size() || rows[r][cell]->GetSymbol() != target) {
            continue;
        }
        // The limit is tested for each reel, not once per spin. With one place left and three
        // matching reels, one item is added and collected_ becomes 1.
        if (inventory->GetCount(Currency::SlotsMinigameItem) < max) {
            inventory->AddAmount(Currency::SlotsMinigameItem, 1, "slots");
            RequestSave();
            ++collected_;
        }
    }
}

void SlotsMachine::SettleCredit(const std::vector<CurrencyValue>& rewardList) {
    if (settled_.credited) {
        return;
    }
    settled_.credited = true;
    if (rewardList.empty()) {
        return;
    }
    InventoryManager* inventory = InventoryManager::instance();
    for (const CurrencyValue& amount : rewardList) {
        if (amount.currency == Currency::Voucher) {
            // Vouchers are the backend's; integer amounts are read as the inventory reads them.
            const auto vouchers = static_cast<std::int32_t>(amount.value + 0.01);
            if (WalletService::IsLive()) {
                WalletService::Current().TransferToWallet(
                    vouchers,
                    [vouchers](bool done) {
                        if (!done) {
                            Log::Warning("SlotsMachine: " + std::to_string(vouchers) +
                                         " won vouchers could not be moved to the wallet");
                        }
                    },
                    VaultTransferType::FromSlots);
            } else {
                // No backend client: the transfer counts as failed, and is still shown and
                // reported.
                Log::Warning("SlotsMachine: no backend client, " + std::to_string(vouchers) +
                             " won vouchers could not be moved to the wallet");
                GlobalCallbacks::CurrencyChangedDlg.NotifyAction(amount);
                TrackingService::Current().TrackVaultToWalletTransfersEvent(
                    vouchers, VaultTransferType::FromSlots);
            }
        } else if (inventory != nullptr) {
            inventory->AddAmount(amount.currency, amount.value, "slots");
        }
    }
    RequestSave();
}

// The common end of a completed and an interrupted spin. Collected items were already stored by
// SettleCollection; here listeners are told once, with the total.
void SlotsMachine::Finish() {
    if (collected_ > 0) {
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(
            CurrencyValue(Currency::SlotsMinigameItem, static_cast<double>(collected_)));
    }
    spinning_ = false;
    SetButtons(true);
    UpdateSpins();
}

// Drops whole turns, which don't change what the reel shows. fmod keeps the sign, so -8800 on a
// strip of 1400 becomes -400. A strip of no length returns early, as fmod by zero gives no number.
float SlotsMachine::Wrap(float offset) const {
    if (fullCircle <= 0) {
        return offset;
    }
    offset = std::fmod(offset, fullCircle);
    if (offset < -fullCircle) {
        offset += fullCircle;
    }
    return offset;
}

void SlotsMachine::PlaceReel(std::size_t reel, float offset) {
    if (reel >= rows.size()) {
        return;
    }
    const float half = fullCircle / 2;
    for (SlotsCell* cell : rows[reel]) {
        float y = cell->GetOffset() + offset;
        // Every cell stays within one strip length around the pay line.
        while (y < -half) {
            y += fullCircle;
        }
        while (y >= half) {
            y -= fullCircle;
        }
        cell->SetPosition(y);
    }
}

FrameRoutine SlotsMachine::ReelAnimation(std::int32_t reel, std::int32_t target, bool diminishing) {
    const auto r = static_cast<std::size_t>(reel);
    SetButtons(false);
    const float initial = currentOffsets[r];
    // Later reels run longer and turn further. With a spinDuration of 10, reels 0, 1 and 2 take 7,
    // 8 and 9 seconds, so they stop one after another from the first to the last.
    const float duration = (0.7f + 0.1f * static_cast<float>(reel)) * spinDuration;
    // Whole turns only, so the strip ends with the target on the pay line.
    const float turns = std::floor(fullCirclesPerSpin) + static_cast<float>(reel);
    // The second term corrects for where the reel stands now. With seven cells of 200, six turns,
    // focus on 3 and target 5, the total is 8400 + 400 = 8800. From offset 0 this wraps to -400,
    // which brings cell 5, whose own offset is 400, to 0. A target before the focused cell
    // shortens the travel instead.
    const float total =
        turns * fullCircle + cellHeight * static_cast<float>(target - currentFocusedIndexes[r]);
    float pitch = 1;
    float volume = kStartVolume;
    const SlotsCell* lastTicked = nullptr;
    const double startedAt = loop().time();
    float elapsed = 0;
    while (elapsed < duration) {
        PlaceReel(r, Wrap(initial - total * angleCurve.Evaluate(elapsed / duration)));
        for (SlotsCell* cell : rows[r]) {
            // A cell can stay in focus for several frames; remembering the last one gives one tick
            // per passing cell.
            if (cell->CheckFocused() && cell != lastTicked) {
                lastTicked = cell;
                if (volume > 0) {
                    PlayTick(pitch, volume);
                    if (diminishing) {
                        volume -= kVolumeStep;
                    }
                    pitch += kPitchStep;
                }
            }
        }
        co_await EndOfFrame{};
        // Measured from the start time rather than summed per frame, so a slow frame makes the
        // reel jump ahead without prolonging the spin.
        elapsed = static_cast<float>(loop().time() - startedAt);
    }
    if (volume > 0) {
        PlayTick(pitch, volume);
    }
    // The last frame in the loop falls short of the full duration, so the exact end position is
    // set here.
    currentOffsets[r] = Wrap(initial - total);
    PlaceReel(r, currentOffsets[r]);
    for (SlotsCell* cell : rows[r]) {
        cell->CheckFocused();
    }
    currentFocusedIndexes[r] = target;
    // Cleared last, once the position and index are stored, because this is what lets DoSpin go on
    // to settle.
    reelRunning_[r] = false;
}

FrameRoutine SlotsMachine::CountJackpot(std::int32_t from, std::int32_t to) {
    Label* label = jackpotLabel.get();
    if (label == nullptr) {
        co_return;
    }
    // The tween holds the label's object weakly and looks the label up at each step, so it doesn't
    // depend on the pointer fetched above.
    co_await Tween::Run(label->gameObject().weak_from_this(), jackpotCountSeconds, {},
                        Tween::Clock::Game, [from, to](HostObject& object, float share) {
                            if (auto* text = object.GetComponent<Label>()) {
                                // Interpolates and cuts to a whole number: from 1000 to 1050 at a
                                // share of 0.5 the label shows 1025.
                                const double value =
                                    from + (to - from) * static_cast<double>(share);
                                text->text = std::to_string(static_cast<std::int64_t>(value));
                            }
                        });
}

// Picks the cell whose centre is nearest to zero in each reel, the earlier one on a tie. An empty
// reel contributes a null pointer, so the result keeps one entry per reel and callers must check
// for null.
std::vector<SlotsCell*> SlotsMachine::CellsOnPayLine() const {
    std::vector<SlotsCell*> cells;
    for (const auto& reel : rows) {
        SlotsCell* best = nullptr;
        for (SlotsCell* cell : reel) {
            if (best == nullptr || std::fabs(cell->positionY) < std::fabs(best->positionY)) {
                best = cell;
            }
        }
        cells.push_back(best);
    }
    return cells;
}

}  // namespace pw
