#include "app/session_setup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/commands.h"
#include "app/game_scenes.h"
#include "core/runtime_scene_manager.h"
#include "host/log.h"
#include "ui/popup_factory.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw::app {

void CheckSaveFolder(const std::string& saveDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(saveDir, ec);
    const auto status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Fail("--save-dir must name a folder: " + folder.string() + " is not one");
    }
    if (fs::create_directories(folder / "cache", ec); ec) {
        Fail("--save-dir: cannot create " + (folder / "cache").string() + ": " + ec.message());
    }
}

BuildSettings LoadSettingsOrFail(const std::string& path) {
    std::string error;
    auto settings = BuildSettings::Load(path, &error);
    if (!settings) {
        Fail(error);
    }
    if (settings->savePassphrase.empty()) {
        Fail(path + ": \"savePassphrase\" is empty");
    }
    return *settings;
}

LogToStderr::LogToStderr() {
    Log::SetSink([](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) {
            std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level),
                         static_cast<int>(text.size()), text.data());
        }
    });
}

LogToStderr::~LogToStderr() {
    Log::SetSink(nullptr);
}

void LoadGameScenes(FrameLoop& loop) {
    RegisterGameScenes(loop);
    loop.LoadScene(static_cast<int>(SceneIndex::Preloader));
}

bool MainMenuShown() {
    auto* wheel = dynamic_cast<LuckySpinningWheel*>(SpinningWheel::instance());
    return wheel != nullptr && wheel->initialized() && PopupFactory::exists();
}

}  // namespace pw::app
