/*
 * A click opens the screen through the window factory, if there is one, and then closes the popup,
 * if one is set.
 */
#include "ui/window_open.h"

#include "host/widgets.h"
#include "ui/window_factory.h"

namespace pw {

void WindowOpen::Awake() {
    if (auto* button = GetComponent<Button>()) {
        // Holds a component reference, so the click does nothing once that resolves to null.
        button->onClick.AddListener([self = ComponentRef<WindowOpen>(this)] {
            if (WindowOpen* w = self.get()) {
                w->OpenScreen();
            }
        });
    }
}

void WindowOpen::OpenScreen() {
    if (WindowFactory* windows = WindowFactory::instance()) {
        windows->OpenFeature(screen);
    }
    if (BasePopup* popup = popupToClose.get()) {
        popup->DisableObject();
    }
}

}  // namespace pw
