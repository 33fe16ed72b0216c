/*
 * Builds the rating popup and turns its buttons into saved answers. A star press fills the row,
 * and its release sends the count through the static OnStarRating event to the popup, which keeps
 * it in rating until the rate button is pressed. A high rating starts the DoRating routine, which
 * waits for the store's two callbacks in turn; the other outcomes write to the save at once. Each
 * answer ends in ClosePopup, whether or not a save was there to take it.
 */
#include "cards/rate_popup.h"

#include <memory>

#include "cards/rate_manager.h"
#include "core/timer_utility.h"
#include "host/host_platform.h"
#include "persistence/rate_save.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {

// Fills the images from the left and leaves the count in globalFillAmount. With five images, 3
// fills the first three and gives 3, 7 gives 5, and zero or less empties the row and gives 0.
void RateUIStars::Fill(std::int32_t stars) {
    globalFillAmount = 0;
    for (std::size_t i = 0; i < fillImages.size(); ++i) {
        const bool filled = static_cast<std::int32_t>(i) < stars;
        if (Image* image = fillImages[i].get()) {
            image->SetFillAmount(filled ? 1.0f : 0.0f);
        }
        // Counted even when the image is gone, so the reported rating depends on the star's
        // position and not on what could be drawn.
        if (filled) {
            globalFillAmount = static_cast<std::int32_t>(i) + 1;
        }
    }
}

// The event is static and outlives the popup, so this registration must be paired with the one
// removed in OnDestroy.
void RatePopup::Start() {
    RateUIStars::OnStarRating.Register(this, &RatePopup::OnStars);
}

void RatePopup::OnDestroy() {
    RateUIStars::OnStarRating.Unregister(this, &RatePopup::OnStars);
}

void RatePopup::OnRatePressed() {
    // Pressing the button without choosing a star leaves rating at 0 and so counts as "later".
    if (rating < kGoodRating) {
        OnLaterPressed();
        return;
    }
    StartRating();
}

void RatePopup::StartRating() {
    // A second press while the store is still working must not start a second review.
    if (!reviewing_) {
        reviewing_ = true;
        StartRoutine(DoRating());
    }
}

void RatePopup::OnLaterPressed() {
    if (RateSave* save = RateManager::Save()) {
        save->userLastSeen = ProtectedLong(TimerUtility::CurrentTs());
    }
    ClosePopup();
}

void RatePopup::OnDonAskPressed() {
    if (RateSave* save = RateManager::Save()) {
        save->userDontAsk = true;
    }
    ClosePopup();
}

void RatePopup::ClosePopup() {
    // A popup already on its way out is left alone, so a repeated press does not disable it twice.
    if (!hiding()) {
        DisableObject();
    }
}

FrameRoutine RatePopup::DoRating() {
    StoreReviewService* store = loop().platform().StoreReview();
    // The answers land in shared cells, so a late callback never writes into a finished frame.
    auto requested = std::make_shared<int>(-1);
    // A platform without a review service is treated as a failed request, which also means store
    // is not null past the check below.
    if (store != nullptr) {
        store->RequestReviewFlow([requested](bool ok) { *requested = ok ? 1 : 0; });
    } else {
        *requested = 0;
    }
    // The wait reads through a plain pointer; requested stays in this routine's frame for the
    // whole wait and keeps the cell alive.
    const int* requestCell = requested.get();
    co_await Until([requestCell] { return *requestCell >= 0; });
    if (*requested == 0) {
        // Cleared on each way out, or StartRating would ignore later presses on this popup.
        reviewing_ = false;
        OnLaterPressed();
        co_return;
    }
    auto launched = std::make_shared<int>(-1);
    store->LaunchReviewFlow([launched](bool ok) { *launched = ok ? 1 : 0; });
    const int* launchCell = launched.get();
    co_await Until([launchCell] { return *launchCell >= 0; });
    reviewing_ = false;
    if (*launched == 0) {
        OnLaterPressed();
        co_return;
    }
    if (RateSave* save = RateManager::Save()) {
        // Both flags are set only after the launch has reported success; a failure at either step
        // stores just a postponement time.
        save->userHasRated = true;
        save->userDontAsk = true;
    }
    ClosePopup();
}

RatePopup& BuildRatePopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "RatePopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {900, 900});
    PopupLayout::Text(panel, "Title", "Do you enjoy the game?", {0, 330}, {800, 100}, 48);
    PopupLayout::Text(panel, "Description", "Rate us!", {0, 230}, {800, 80});

    HostObject& row = panel.loop().CreateObject("Stars", &panel);
    row.rect().anchoredPosition = {0, 80};
    row.rect().sizeDelta = {800, 140};
    auto& stars = row.AddComponent<RateUIStars>();
    for (int i = 0; i < 5; ++i) {
        HostObject& star = panel.loop().CreateObject("Star" + std::to_string(i + 1), &row);
        // Five stars 160 apart, centred on the row: -320, -160, 0, 160 and 320.
        star.rect().anchoredPosition = {static_cast<float>(-320 + 160 * i), 0};
        star.rect().sizeDelta = {140, 140};
        auto& image = star.AddComponent<Image>();
        image.sprite = "star";
        image.SetFillAmount(0);
        stars.fillImages.emplace_back(&image);
        auto& button = star.AddComponent<Button>();
        // Listeners hold a ComponentRef and test it on each call, so one that fires after its
        // component is gone does nothing.
        const ComponentRef<RateUIStars> ref(&stars);
        button.onPointerDown.AddListener([ref, i] {
            if (RateUIStars* s = ref.get()) {
                s->Fill(i + 1);
            }
        });
        button.onPointerUp.AddListener([ref] {
            if (RateUIStars* s = ref.get()) {
                // Reports the filled count rather than this star's own number, so the rating
                // matches what the row shows.
                RateUIStars::OnStarRating.NotifyAction(s->globalFillAmount);
            }
        });
    }

    Button& rate = PopupLayout::TextButton(panel, "RateButton", "Rate", {0, -120});
    Button& later = PopupLayout::TextButton(panel, "LaterButton", "Later", {-200, -290});
    Button& dontAsk = PopupLayout::TextButton(panel, "DontAskButton", "Don't ask", {200, -290});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<RatePopup>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    const ComponentRef<RatePopup> ref(&popup);
    rate.onClick.AddListener([ref] {
        if (RatePopup* p = ref.get()) {
            p->OnRatePressed();
        }
    });
    later.onClick.AddListener([ref] {
        if (RatePopup* p = ref.get()) {
            p->OnLaterPressed();
        }
    });
    dontAsk.onClick.AddListener([ref] {
        if (RatePopup* p = ref.get()) {
            p->OnDonAskPressed();
        }
    });
    popup.coversScratchArea = true;
    return popup;
}

void RegisterRatePopupTemplate() {
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::RatePopup),
        [](HostObject& parent) -> BasePopup& { return BuildRatePopup(parent); });
}

}  // namespace pw
