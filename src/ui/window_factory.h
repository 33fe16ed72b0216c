#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/global_callbacks.h"
#include "core/service_singleton.h"
#include "ui/screen_window.h"

namespace pw {

class Canvas;

// Switches the full-screen feature windows; one at a time is the active one. Lives on the
// main menu's UI canvas and ends with its scene. A scene configures `screenWindows` and
// `resetTransform` before it switches the factory's object on. Callers of OpenFeature raise
// ScreenOpenedDlg themselves.
class WindowFactory : public ServiceSingleton<WindowFactory> {
  public:
    ComponentRef<Canvas> canvas;
    std::vector<ComponentRef<ScreenWindow>> screenWindows;
    std::weak_ptr<HostObject> resetTransform;  // where a window is shown
    ScreenEnum lastActiveScreen = ScreenEnum::Invalid;

    // Switches to the window of that screen and returns the active window. The old one leaves
    // at once; the new one appears at the reset position after the end of this frame. A screen
    // without a window changes nothing and gives none.
    ScreenWindow* OpenFeature(ScreenEnum index);
    void CloseActiveFeatures();

    ScreenWindow* activeWindow() const { return activeWindow_.get(); }
    ScreenWindow* window(ScreenEnum index) const;

  protected:
    void OnCreated() override;

  private:
    FrameRoutine ShowFirstWindow();
    FrameRoutine ShowAfterFrame(ComponentRef<ScreenWindow> window);
    void Show(ScreenWindow& window);
    static bool Shown(const ScreenWindow& window);

    std::map<ScreenEnum, ComponentRef<ScreenWindow>> windowsByIndex_;
    ComponentRef<ScreenWindow> activeWindow_;
};

}  // namespace pw
