/*
 * Registers one subcommand per tool and hands the command line to CLI11, which runs the chosen
 * subcommand's callback from inside the parse, so for play the whole game runs there.
 */
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/command_line.h"
#include "app/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"prizewheel: the wheel-of-fortune reward game and its tools"};
    app.require_subcommand(1);
    app.failure_message(pw::app::FailureMessage);
    pw::app::AddDemoCommand(app);
    pw::app::AddPlayCommand(app);
    pw::app::AddPlayWorkerCommand(app);
    pw::app::AddSaveCommand(app);
    pw::app::AddScratchCommand(app);
    pw::app::AddServeCommand(app);
    pw::app::AddSimulateCommand(app);
    pw::app::AddTablesCommand(app);
    // Comes before the parse, so a word it rejects ends the program with 1 before a subcommand's
    // callback can start.
    if (const auto error = pw::app::CheckCommandWords(app, argc, argv); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; every mistake on the command line exits 1, like any other failure.
        const int code = app.exit(e);
        return code == 0 ? 0 : 1;
    }
    return 0;
}
