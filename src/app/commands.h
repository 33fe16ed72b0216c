#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace pw::app {

// Ends a subcommand with the message on stderr and exit status 1.
[[noreturn]] inline void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    throw CLI::RuntimeError(1);
}

// Each subcommand registers itself on the root command.
void AddDemoCommand(CLI::App& root);
void AddPlayCommand(CLI::App& root);
void AddSaveCommand(CLI::App& root);
void AddServeCommand(CLI::App& root);
void AddTablesCommand(CLI::App& root);

}  // namespace pw::app
