#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace pw::app {

// Option checks that say, in plain words, what the option takes; CLI11's own ones print their
// internal ranges ("0.000000 to 1.797693e+308").
CLI::Validator WholeNumber(std::int64_t minimum, std::int64_t maximum);
CLI::Validator AnyWholeNumber();  // 0 to 2^64 - 1
CLI::Validator NumberAbove(double minimum);

// Words for option errors that CLI11 words in its own terms, and a line on where to read more.
std::string FailureMessage(const CLI::App* app, const CLI::Error& error);

// The command words on the command line must name commands: a word that names none, or a group
// ("tables") without its command, is an error that lists what exists. Empty when they do.
std::string CheckCommandWords(const CLI::App& root, int argc, const char* const* argv);

// A project file named relative to the project's folder: found in the working folder, else in
// the checkout the executable was built in (any folder above it that holds it), so the tools
// also work when started from elsewhere. The name unchanged when neither holds it.
std::string ProjectFile(std::string_view relative);

}  // namespace pw::app
