#pragma once

#include "host/frame_loop.h"

namespace pw::app {

// The startup scene: the core services, the configuration, the save and the feature records.
void BuildPreloader(FrameLoop& loop);

// Whether every service the main menu needs is ready (what the splash screen waits for in
// offline play).
bool ServicesReady();

}  // namespace pw::app
