/*
 * Keeps one feature window active and switches between them. Windows are looked up by screen in a
 * map filled at creation; the first is the Cards window, and OpenFeature replaces it on request.
 * Both paths wait for the end of a frame before they activate a window and initialize it through
 * Show.
 */
#include "ui/window_factory.h"

#include "host/log.h"
#include "ui/canvas.h"
#include "ui/sound_manager.h"

namespace pw {

void WindowFactory::OnCreated() {
    canvas = Canvas::Resolve(gameObject());
    if (!canvas) {
        Log::Warning("WindowFactory: no canvas in the scene");
    }
    for (const auto& ref : screenWindows) {
        if (ScreenWindow* w = ref.get()) {
            // Empty references are skipped; if two windows share a screen, the later one in the
            // list wins.
            windowsByIndex_[w->index] = ref;
        }
    }
    StartRoutine(ShowFirstWindow());
}

ScreenWindow* WindowFactory::window(ScreenEnum index) const {
    const auto it = windowsByIndex_.find(index);
    return it != windowsByIndex_.end() ? it->second.get() : nullptr;
}

FrameRoutine WindowFactory::ShowFirstWindow() {
    co_await EndOfFrame{};
    if (!SoundManager::exists()) {
        co_await Until{[] { return SoundManager::exists(); }};
    }
    // A feature that switched screens in the meantime keeps its window.
    if (activeWindow_) {
        co_return;
    }
    ScreenWindow* cards = window(ScreenEnum::Cards);
    if (cards == nullptr) {
        co_return;
    }
    activeWindow_ = cards;
    cards->gameObject().SetActive(true);
    Show(*cards);
}

ScreenWindow* WindowFactory::OpenFeature(ScreenEnum index) {
    ScreenWindow* next = window(index);
    if (next == nullptr) {
        Log::Error("WindowFactory: no window for screen " +
                   std::to_string(static_cast<int>(index)));
        return nullptr;
    }
    next->gameObject().SetAsLastSibling();
    ScreenWindow* current = activeWindow();
    // The active window was just raised to the front, but it is neither moved nor initialized
    // again.
    if (current != nullptr && current->index == index) {
        return current;
    }
    if (current != nullptr && Shown(*current)) {
        current->DisableObject();
    }
    // Set after the old window is disabled: its callback from Show clears activeWindow_, and would
    // wipe the new one if it ran during that call after this line.
    activeWindow_ = next;
    lastActiveScreen = index;
    // Back to a window still sliding out: the slide would carry it off the reset position
    // again before it is shown.
    next->StopSlide();
    if (auto reset = resetTransform.lock()) {
        next->gameObject().rect().anchoredPosition = reset->rect().anchoredPosition;
    }
    StartRoutine(ShowAfterFrame(next));
    return next;
}

void WindowFactory::CloseActiveFeatures() {
    ScreenWindow* current = activeWindow();
    // A window opened in this frame is not shown yet, so it stays active and still appears.
    if (current == nullptr || !Shown(*current)) {
        return;
    }
    current->DisableObject();
    activeWindow_ = {};
    lastActiveScreen = ScreenEnum::Invalid;
}

FrameRoutine WindowFactory::ShowAfterFrame(ComponentRef<ScreenWindow> window) {
    co_await EndOfFrame{};
    ScreenWindow* w = window.get();
    // Switched again within the frame: only the window that is active now appears.
    if (w == nullptr || w != activeWindow()) {
        co_return;
    }
    w->gameObject().SetActive(true);
    Show(*w);
}

void WindowFactory::Show(ScreenWindow& window) {
    window.Initialize(
        canvas.get(),
        [self = ComponentRef<WindowFactory>(this)] {
            if (WindowFactory* f = self.get()) {
                f->activeWindow_ = {};
            }
        },
        true);
}

bool WindowFactory::Shown(const ScreenWindow& window) {
    return window.gameObject().activeInHierarchy();
}

}  // namespace pw
