#include <CLI/CLI.hpp>

#include "app/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"prizewheel: the wheel-of-fortune reward game and its tools"};
    app.require_subcommand(1);
    pw::app::AddDemoCommand(app);
    pw::app::AddPlayCommand(app);
    pw::app::AddSaveCommand(app);
    pw::app::AddScratchCommand(app);
    pw::app::AddTablesCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
