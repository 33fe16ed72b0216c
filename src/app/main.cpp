#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"prizewheel: the wheel-of-fortune reward game and its tools"};
    app.require_subcommand(0);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
