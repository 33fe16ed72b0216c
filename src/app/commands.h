#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/build_settings.h"
#include "host/log.h"

namespace pw::app {

// Ends a subcommand with the message on stderr and exit status 1.
[[noreturn]] inline void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    throw CLI::RuntimeError(1);
}

struct PlayOptions;
// The settings file of the headless player (pointed at --backend when given), with a save pass
// phrase for offline play; fails the command otherwise.
BuildSettings LoadPlayerSettings(const PlayOptions& opt);

struct PlayOptions;
class HeadlessPlayer;
// A headless player on the session's save folder and settings, with the game started; fails
// the command, named in the message, otherwise.
std::unique_ptr<HeadlessPlayer> StartSession(const PlayOptions& opt, const std::string& command);
// The options of a session on the headless host: --seed, --start, --data, --save-dir and
// --settings, with the project's own folders as defaults.
void AddSessionOptions(CLI::App& cmd, PlayOptions& opt);
// How a session starts, for `play` and `serve`: --offline, or online against --backend URL, or
// against the reference backend (--server-binary) started as a child.
void AddStartupOptions(CLI::App& cmd, bool& offline, std::string& backend,
                       std::string& serverBinary);
// Fails the command when --start is not an ISO 8601 moment.
void CheckStart(const PlayOptions& opt);

// Each subcommand registers itself on the root command.
void AddDemoCommand(CLI::App& root);
void AddPlayCommand(CLI::App& root);
// `play-worker`, not shown in the help: `play` sessions one after another in one process, as
// the simulator's workers run them. Each line on standard input is {"args": ["play", ...],
// "stderr": FILE}; the session's output ends with {"event":"worker","status":N}. A session that
// fails ends the worker too, so nothing of a broken run is carried into the next one.
void AddPlayWorkerCommand(CLI::App& root);
void AddSaveCommand(CLI::App& root);
void AddScratchCommand(CLI::App& root);
void AddServeCommand(CLI::App& root);
void AddSimulateCommand(CLI::App& root);
void AddTablesCommand(CLI::App& root);

}  // namespace pw::app
