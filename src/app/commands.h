#pragma once

#include <CLI/CLI.hpp>

namespace pw::app {

// Each subcommand registers itself on the root command.
void AddDemoCommand(CLI::App& root);
void AddPlayCommand(CLI::App& root);
void AddSaveCommand(CLI::App& root);
void AddTablesCommand(CLI::App& root);

}  // namespace pw::app
