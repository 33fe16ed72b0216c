/*
 * Shows one payout option and turns a press of its button into a payout request. Enabling hooks up
 * the button but leaves it dead; Initialize stores the option, fills in the text, starts the
 * picture and makes the button pressable, so it has to come after enabling.
 */
#include "online/payout_option_entry.h"

#include <memory>
#include <string>
#include <utility>

#include "economy/number_format.h"
#include "host/frame_loop.h"
#include "online/online_manager.h"
#include "ui/sprite_downloader.h"

namespace pw {

void PayoutOptionEntry::OnEnable() {
    if (Button* button = buttonRef.get()) {
        // The id is kept because OnDisable needs it to take this listener, which captures `this`,
        // off the button again.
        listener_ = button->onClick.AddListener([this] { OnButtonPressed(); });
        button->interactable = false;
    }
}

void PayoutOptionEntry::OnDisable() {
    if (Button* button = buttonRef.get()) {
        button->onClick.RemoveListener(listener_);
        button->interactable = false;
    }
    listener_ = 0;
}

void PayoutOptionEntry::Initialize(const Online::PayoutOption& option) {
    payoutOption = option;
    if (Button* button = buttonRef.get()) {
        button->interactable = true;
    }
    if (Label* text = payoutValueTextRef.get()) {
        // A float amount in its general form: 1.1 stays "1.1", not its double's digits.
        text->text = std::to_string(option.units) + "\n" +
                     FormatNumber(static_cast<double>(option.payout.amount), "G7") +
                     option.payout.currency;
    }
    pictureDone_ = false;
    StartRoutine(LoadPicture(option.imagePath));
}

FrameRoutine PayoutOptionEntry::LoadPicture(std::string url) {
    SpriteDownloader* downloader = SpriteDownloader::instance();
    if (downloader == nullptr || url.empty()) {
        pictureDone_ = true;
        co_return;
    }
    // The downloader may answer after this entry is gone.
    auto finished = std::make_shared<bool>(false);
    // The success flag is ignored: a failed download shows later as a null sprite from the cache,
    // and the background then keeps what it had.
    downloader->StartDownloadImage(url, [finished](bool) { *finished = true; });
    co_await Until{[done = finished.get()] { return *done; }};
    pictureDone_ = true;
    // Looked up again, since the downloader may have gone during the wait.
    SpriteDownloader* now = SpriteDownloader::instance();
    Image* background = backgroundImageRef.get();
    if (now == nullptr || background == nullptr) {
        co_return;
    }
    if (std::shared_ptr<const Sprite> picture = now->GetLocalCachedImage(url)) {
        background->picture = std::move(picture);
    }
}

void PayoutOptionEntry::OnButtonPressed() {
    OnlineManager* online = OnlineManager::instance();
    if (!payoutOption || online == nullptr) {
        return;
    }
    // A second press while the first request runs (the login page, the answer) would pay the
    // option twice.
    if (requestRunning()) {
        return;
    }
    // The routine belongs to the manager, not to this entry; its id is kept so that requestRunning
    // can follow it.
    request_ = online->StartRoutine(online->RequestStaticPayout(
        *payoutOption, [](RequestPayoutResult) {}, ""));
}

bool PayoutOptionEntry::requestRunning() const {
    return request_ && loop().IsRoutineRunning(*request_);
}

}  // namespace pw
