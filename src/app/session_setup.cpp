/*
 * Gets a session ready to play: it checks the save folder, reads the settings, can start a backend
 * as a child process and point the settings at it, then registers and loads the scenes. Functions
 * that cannot go on call Fail with a message, while the table check and the token lookup hand back
 * a string and leave the decision to the caller. Nothing is stored here between calls, but the log
 * sink, the wheel and the popups reached from here are shared by the whole process.
 */
#include "app/session_setup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "app/game_scenes.h"
#include "cards/card_container.h"
#include "cards/cards_screen.h"
#include "core/runtime_scene_manager.h"
#include "economy/config_builder.h"
#include "host/log.h"
#include "ui/popup_factory.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw::app {

void CheckSaveFolder(const std::string& saveDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(saveDir, ec);
    // The error-code overloads keep a missing or unreadable path from throwing. A path that does
    // not exist yet passes this check and is created below; only something present that is no
    // folder is refused here.
    const auto status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Fail("--save-dir must name a folder: " + folder.string() + " is not one");
    }
    // The error code is tested, not the returned bool, because create_directories also returns
    // false when the folder is already there.
    if (fs::create_directories(folder / "cache", ec); ec) {
        Fail("--save-dir: cannot create " + (folder / "cache").string() + ": " + ec.message());
    }
}

BuildSettings LoadSettingsFileOrFail(const std::string& path) {
    std::string error;
    auto settings = BuildSettings::Load(path, &error);
    if (!settings) {
        Fail(error);
    }
    return *settings;
}

BuildSettings LoadSettingsOrFail(const std::string& path) {
    BuildSettings settings = LoadSettingsFileOrFail(path);
    if (settings.savePassphrase.empty()) {
        Fail(path + ": \"savePassphrase\" is empty");
    }
    return settings;
}

void PointAtBackend(BuildSettings& settings, const std::string& url) {
    settings.backendHost = url;
    settings.analyticsHost = url;
}

LogToStderr::LogToStderr() {
    Log::SetSink([](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) {
            // The text is a string_view and need not end in a null byte, so its length goes along
            // as the precision.
            std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level),
                         static_cast<int>(text.size()), text.data());
        }
    });
}

LogToStderr::~LogToStderr() {
    Log::SetSink(nullptr);
}

std::string TablesFolderProblem(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder)) {
        return folder.string() + " is not a folder";
    }
    std::string missing;
    for (const auto sheet : ConfigBuilder::Sheets) {
        // Takes the part after the slash: "a/b" gives "b". Without a slash find returns npos, npos
        // + 1 wraps to 0, and the whole name is kept.
        const std::string name(sheet.substr(sheet.find('/') + 1));
        if (!FindResourceFile(folder / (name + "Binary")) && !FindResourceFile(folder / name)) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
    }
    return missing.empty()
               ? std::string()
               : folder.string() + " does not hold the game tables; missing: " + missing;
}

std::string AdminToken(const std::string& settingsPath) {
    std::ifstream in(settingsPath);
    // Parsing without exceptions turns a missing or malformed file into a discarded value, which
    // is no object and so gives an empty token.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
        return {};
    }
    auto it = json.find("serverAdminToken");
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string StartReferenceBackend(ChildProcess& child, const std::string& serverBinary,
                                  const std::string& saveDir, const std::string& settingsPath,
                                  const std::string& command) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(saveDir) / "server";
    std::error_code ec;
    if (fs::create_directories(folder, ec); ec) {
        Fail(command + ": cannot create " + folder.string() + ": " + ec.message());
    }
    // Port 0 lets the system pick a free port, which is why the address is taken from the child's
    // answer.
    const std::vector<std::string> args = {serverBinary,
                                           "--port",
                                           "0",
                                           "--host",
                                           "127.0.0.1",
                                           "--db",
                                           (folder / "prizewheel.db").string(),
                                           "--settings",
                                           settingsPath,
                                           "--access-log",
                                           (folder / "access.log").string()};
    std::string url, error;
    if (!child.Start(args, 30, &url, &error)) {
        Fail(command + ": the reference backend did not start: " + error);
    }
    if (url.rfind("http://127.0.0.1:", 0) != 0) {
        Fail(command + ": the reference backend is not on loopback: " + url);
    }
    return url;
}

void PlayCardsByScratching(CardContainer& container) {
    container.cardTemplates = {[](HostObject& parent) -> BasicScratchCard& {
        return BuildBasicScratchCard(parent, true);
    }};
    container.ResetCards();
}

void LoadGameScenes(FrameLoop& loop) {
    RegisterGameScenes(loop);
    loop.LoadScene(static_cast<int>(SceneIndex::Preloader));
}

bool MainMenuShown() {
    // dynamic_cast gives null both for no wheel and for a wheel of another type.
    auto* wheel = dynamic_cast<LuckySpinningWheel*>(SpinningWheel::instance());
    return wheel != nullptr && wheel->initialized() && PopupFactory::exists();
}

}  // namespace pw::app
