#pragma once

#include <filesystem>
#include <string>

#include "core/build_settings.h"
#include "host/child_process.h"
#include "host/frame_loop.h"

namespace pw::app {

// What `play` and `serve` share before the game starts: a usable save folder, the settings,
// the game's warnings and errors on stderr, and the game's scenes on a host's loop.

// The save folder must be a folder the game can create its files in; anything else would end
// in an exception from the host instead of a message. Fails the command otherwise.
void CheckSaveFolder(const std::string& saveDir);

// The settings file; fails the command otherwise.
BuildSettings LoadSettingsFileOrFail(const std::string& path);
// The settings file, with a save pass phrase (offline play needs one); fails the command
// otherwise.
BuildSettings LoadSettingsOrFail(const std::string& path);
// The game's backend and its event service at `url`: the reference backend serves both.
void PointAtBackend(BuildSettings& settings, const std::string& url);

// The game's warnings and errors (a save kept aside, a field brought into range) reach the
// operator on stderr while this lives.
class LogToStderr {
  public:
    LogToStderr();
    ~LogToStderr();
    LogToStderr(const LogToStderr&) = delete;
    LogToStderr& operator=(const LogToStderr&) = delete;
};

// What is wrong with a folder of game tables (not a folder, tables missing, by name); "" when
// it holds them all. The folder may have any name.
std::string TablesFolderProblem(const std::filesystem::path& folder);

// The operator token the local backend shares through the settings file; "" when absent.
std::string AdminToken(const std::string& settingsPath);

// The reference backend as a child on a free loopback port, its SQLite file and access log in
// "server/" of the save folder; it stops with `child`. Returns its address; fails the command,
// named in the message, when it does not start.
std::string StartReferenceBackend(ChildProcess& child, const std::string& serverBinary,
                                  const std::string& saveDir, const std::string& settingsPath,
                                  const std::string& command);

}  // namespace pw::app
namespace pw {
class CardContainer;
}
namespace pw::app {
// The studio's switch: the stacked cards stay on and are played by scratching them open; the
// stack is dealt anew with scratchable cards.
void PlayCardsByScratching(CardContainer& container);

// Registers the startup scene and the main menu and loads the startup scene.
void LoadGameScenes(FrameLoop& loop);

// The main menu is up: the wheel has its cells and the popups can open.
bool MainMenuShown();

}  // namespace pw::app
