/*
 * Runs a scratch card from the moment it comes on until it reports its result. Enabling gathers
 * the areas under the container and sets their surfaces by the offline cover, which updates and
 * notifications then keep current. Activate draws the content before it unlocks the areas, then
 * starts a routine that polls how far they are scratched. Once one kind of area passes the mean,
 * that routine fills them all, waits and has the content card transmit the result. Deactivate
 * stops the routine and locks the areas.
 */
#include "cards/basic_scratch_card.h"

#include <exception>
#include <optional>

#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/log.h"
#include "host/screen_space.h"
#include "persistence/basic_card_save_manager.h"
#include "ui/runtime_values.h"

namespace pw {
namespace {

// The mean progress of a kind of area; none for a kind the card does not have.
template <class Area>
std::optional<float> MeanProgress(const std::vector<ComponentRef<Area>>& areas) {
    // Dead references count neither in the sum nor in n: two living areas at 1 and 0 give 0.5.
    // With none left the result is empty, which also avoids a division by zero.
    float sum = 0;
    int n = 0;
    for (const auto& ref : areas) {
        if (const Area* area = ref.get()) {
            sum += area->scratchProgress;
            ++n;
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return sum / static_cast<float>(n);
}

}  // namespace

template <class Fn>
void BasicScratchCard::ForEachArea(Fn fn) const {
    for (const auto& ref : noProgressScratchAreas) {
        if (ScratchArea* area = ref.get()) {
            fn(*area);
        }
    }
    for (const auto& ref : progressScratchAreas) {
        if (ScratchArea* area = ref.get()) {
            fn(*area);
        }
    }
}

void BasicScratchCard::CollectAreas() {
    if (collected_) {
        return;
    }
    // Set before the container is looked up, so there is a single attempt: the container has to be
    // in place before the first enable, and later enables add no duplicates.
    collected_ = true;
    auto holder = scratchContainer.lock();
    if (!holder) {
        return;
    }
    for (auto* area : holder->GetComponentsInChildren<ScratchAreaNoProgress>(true)) {
        noProgressScratchAreas.emplace_back(area);
    }
    for (auto* area : holder->GetComponentsInChildren<ScratchAreaProgress>(true)) {
        // Replaces the area's own threshold; the no-progress kind keeps the one it came with.
        area->doneProgress = kProgressAreaDone;
        progressScratchAreas.emplace_back(area);
    }
}

void BasicScratchCard::OnEnable() {
    CollectAreas();
    // Not even for one frame while the game is offline.
    if (!CoverWanted()) {
        Uncover();
    }
    GlobalCallbacks::CoverScratchAreaDlg.Register(this, &BasicScratchCard::OnCoverArea);
}

void BasicScratchCard::OnDisable() {
    Cover();
    GlobalCallbacks::CoverScratchAreaDlg.Unregister(this, &BasicScratchCard::OnCoverArea);
}

bool BasicScratchCard::CoverWanted() const {
    // The run-time values hold the cover for the whole game, so a card that comes on while the
    // game is offline starts covered; without them the last notification heard stands.
    const RuntimeValues* values = RuntimeValues::instance();
    return values != nullptr ? values->IsScratchAreaCovered() : covered_;
}

void BasicScratchCard::Update() {
    if (CoverWanted()) {
        Cover();
    } else {
        Uncover();
    }
}

void BasicScratchCard::OnCoverArea(bool covered) {
    // Remembered as CoverWanted's fallback, then applied at once instead of waiting for the next
    // Update.
    covered_ = covered;
    if (covered) {
        Cover();
    } else {
        Uncover();
    }
}

void BasicScratchCard::Start() {
    contentCard = GetComponent<ContentCard>();
    SetUpdateEnabled(true);
    StartRoutine(ShowMaxWin());
    if (!scratchingEnabled) {
        gameObject().SetActive(false);
    }
}

FrameRoutine BasicScratchCard::ShowMaxWin() {
    co_await Until([] {
        const CsvLoadingManager* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    });
    const Config& config = CsvLoadingManager::instance()->config;
    const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    // No save manager counts as tier 0; a tier outside the table leaves the label as it is.
    const std::int32_t tier = basic != nullptr ? basic->GetTier() : 0;
    Label* text = maxWinText.get();
    if (text != nullptr && tier >= 0 && static_cast<std::size_t>(tier) < config.cardTiers.size()) {
        text->text =
            "$" + FormatFixed(config.cardTiers[static_cast<std::size_t>(tier)].fakeMaxPrize, 2);
    }
    // The surfaces lie above the printed numbers.
    if (auto holder = scratchContainer.lock()) {
        ForEachArea([&](ScratchArea& area) {
            if (Image* picture = area.surfaceImage.get()) {
                SetParentKeepingPlacement(picture->gameObject(), holder.get());
            }
        });
    }
}

void BasicScratchCard::Activate() {
    unlocked_ = true;
    if (contentCard == nullptr) {
        contentCard = GetComponent<ContentCard>();
    }
    if (contentCard != nullptr) {
        try {
            contentCard->Activate();
        } catch (const std::exception& e) {
            // A card with nothing drawn must not be played.
            Log::Error(std::string("Scratch card content: ") + e.what());
            return;
        }
    }
    ForEachArea([](ScratchArea& area) { area.Activate(); });  // no-progress ones first
    // Unlocking twice must not leave two watches running, since each would transmit the result.
    StopRoutine(progressWatch);
    progressWatch = StartRoutine(WatchProgress());
}

void BasicScratchCard::Deactivate() {
    unlocked_ = false;
    // The reveal delay runs inside the same routine, so stopping it there also drops a result not
    // yet transmitted.
    StopRoutine(progressWatch);
    progressWatch = {};
    ForEachArea([](ScratchArea& area) { area.Deactivate(); });
}

void BasicScratchCard::Cover() {
    ForEachArea([](ScratchArea& area) { area.Cover(); });
}

void BasicScratchCard::Uncover() {
    ForEachArea([](ScratchArea& area) { area.Uncover(); });
}

FrameRoutine BasicScratchCard::WatchProgress() {
    for (;;) {
        co_await Seconds{kWatchInterval};
        // The kinds are judged apart and either is enough: one of two progress areas done gives
        // 0.5 and the watch goes on, both done give 1 and pass 0.8.
        const auto progress = MeanProgress(progressScratchAreas);
        const auto noProgress = MeanProgress(noProgressScratchAreas);
        if ((progress && *progress >= kRevealMean) || (noProgress && *noProgress >= kRevealMean)) {
            break;
        }
    }
    // Set before the fill and the delay, so revealed() turns true kRevealDelay ahead of the
    // report.
    revealed_ = true;
    ForEachArea([](ScratchArea& area) { area.FillInstantly(); });
    co_await Seconds{kRevealDelay};
    if (contentCard != nullptr) {
        contentCard->TransmitVictory();
    }
}

}  // namespace pw
