/*
 * Gates a scratch surface behind two flags: once both isActivated and isUncovered hold,
 * AllowScratching shows the surface and starts the WatchProgress coroutine. That coroutine polls
 * the manager's progress and, at doneProgress, fills the card and ends. Cover and Deactivate hide
 * the surface again. AllowScratching, Uncover, Cover, Deactivate and FillInstantly recurse into
 * the decorations, so these must not form a cycle.
 */
#include "cards/scratch_area.h"

#include "ui/sound_manager.h"

namespace pw {

template <class Fn>
void ScratchArea::ForEachDecoration(Fn fn) const {
    for (const auto& ref : decorations) {
        if (ScratchArea* area = ref.get()) {
            fn(*area);
        }
    }
}

void ScratchArea::Start() {
    GivePicture();
}

void ScratchArea::GivePicture() {
    ScratchCardManager* m = manager.get();
    Image* picture = surfaceImage.get();
    if (m != nullptr && picture != nullptr) {
        m->SetSurfaceSprite(picture->sprite);
    }
}

void ScratchArea::Activate() {
    GivePicture();
    isActivated = true;
    if (isUncovered) {
        AllowScratching();
    }
}

void ScratchArea::SwitchSurface(bool on) {
    if (ScratchCardManager* m = manager.get()) {
        if (HostObject* surface = m->SurfaceObject()) {
            surface->SetActive(on);
        }
    }
}

void ScratchArea::AllowScratching() {
    SwitchSurface(true);
    ForEachDecoration([](ScratchArea& d) { d.AllowScratching(); });
    // Ends an earlier watch first: Activate may run twice in a row, and two watches would each
    // fill the card and play the sound.
    StopRoutine(progressWatch);
    progressWatch = StartRoutine(WatchProgress());
}

void ScratchArea::Uncover() {
    if (isUncovered) {
        return;
    }
    isUncovered = true;
    ForEachDecoration([](ScratchArea& d) { d.Uncover(); });
    if (isActivated) {
        AllowScratching();
    }
}

void ScratchArea::Cover() {
    if (!isUncovered) {
        return;
    }
    isUncovered = false;
    SwitchSurface(false);
    ForEachDecoration([](ScratchArea& d) { d.Cover(); });
}

void ScratchArea::Deactivate() {
    StopRoutine(progressWatch);
    progressWatch = {};
    isActivated = false;
    SwitchSurface(false);
    ForEachDecoration([](ScratchArea& d) { d.Deactivate(); });
}

void ScratchArea::FillInstantly() {
    if (ScratchCardManager* m = manager.get()) {
        if (ScratchCard* card = m->Card.get()) {
            card->FillInstantly();
        }
    }
    ForEachDecoration([](ScratchArea& d) { d.FillInstantly(); });
}

FrameRoutine ScratchArea::WatchProgress() {
    for (;;) {
        co_await Seconds{kWatchInterval};
        ScratchCardManager* m = manager.get();
        EraseProgress* progress = m != nullptr ? m->Progress.get() : nullptr;
        // With no manager or progress set, the watch keeps polling instead of ending.
        if (progress == nullptr) {
            continue;
        }
        scratchProgress = progress->currentProgress;
        // At 0.93 against a threshold of 0.9 the area reports 1 at once, without waiting for the
        // filled mask to be measured.
        if (scratchProgress >= doneProgress) {
            scratchProgress = 1;
            FillInstantly();
            if (SoundManager* sound = SoundManager::instance()) {
                sound->PlaySound(SoundType::Ding, 1, 1);
            }
            co_return;
        }
    }
}

}  // namespace pw
