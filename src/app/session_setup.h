#pragma once

#include <string>

#include "core/build_settings.h"
#include "host/frame_loop.h"

namespace pw::app {

// What `play` and `serve` share before the game starts: a usable save folder, the settings,
// the game's warnings and errors on stderr, and the game's scenes on a host's loop.

// The save folder must be a folder the game can create its files in; anything else would end
// in an exception from the host instead of a message. Fails the command otherwise.
void CheckSaveFolder(const std::string& saveDir);

// The settings file, with a save pass phrase; fails the command otherwise.
BuildSettings LoadSettingsOrFail(const std::string& path);

// The game's warnings and errors (a save kept aside, a field brought into range) reach the
// operator on stderr while this lives.
class LogToStderr {
  public:
    LogToStderr();
    ~LogToStderr();
    LogToStderr(const LogToStderr&) = delete;
    LogToStderr& operator=(const LogToStderr&) = delete;
};

// Registers the startup scene and the main menu and loads the startup scene.
void LoadGameScenes(FrameLoop& loop);

// The main menu is up: the wheel has its cells and the popups can open.
bool MainMenuShown();

}  // namespace pw::app
