#pragma once

#include "host/frame_loop.h"

namespace pw::app {

// The startup scene: the core services, the configuration, the save and the feature records.
void BuildPreloader(FrameLoop& loop);

// The main menu: the UI canvas with the header, one window per screen (the wheel and the cards
// in `Cards`, the prize strip in `Payouts`), the window and popup factories and every popup
// template.
void BuildMainMenu(FrameLoop& loop);
// Registers the startup scene and the main menu (named "MainScreen") with their builders.
void RegisterGameScenes(FrameLoop& loop);

// Whether every service the main menu needs is ready (what the splash screen waits for in
// offline play).
bool ServicesReady();

}  // namespace pw::app
