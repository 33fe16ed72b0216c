/*
 * Checks command-line text before and during CLI11's parse and turns what goes wrong into plain
 * messages. The number checks carry a phrase saying what they accept, and the failure text reads
 * that phrase back from the option that lacks its value. The check of command words walks the
 * registered command tree itself, without needing a parse, and reports through an empty or
 * non-empty string. File lookup is separate and shares no state with the rest.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "host/invariant.h"

namespace pw::app {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

CLI::Validator WholeNumber(std::int64_t minimum, std::int64_t maximum) {
    const std::string accepted =
        "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
    // The lambda copies its captures because the validator outlives this call. The phrase goes in
    // as the validator's name, the third argument, which is where FailureMessage looks for it.
    return CLI::Validator(
        [=](std::string& input) -> std::string {
            std::int64_t value = 0;
            const auto [end, ec] =
                std::from_chars(input.data(), input.data() + input.size(), value);
            // Parsing stops at the first character that doesn't fit, so "12x" yields 12 without an
            // error; only the end test refuses it. Empty input and overflow are caught through ec.
            if (ec == std::errc() && end == input.data() + input.size() && value >= minimum &&
                value <= maximum) {
                return {};
            }
            return "takes " + accepted + ", not " + Quoted(input);
        },
        "", accepted);
}

CLI::Validator AnyWholeNumber() {
    const std::string accepted =
        "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    return CLI::Validator(
        [=](std::string& input) -> std::string {
            std::uint64_t value = 0;
            // For an unsigned type from_chars accepts no minus sign, so "-1" fails here instead of
            // wrapping round to a huge value.
            const auto [end, ec] =
                std::from_chars(input.data(), input.data() + input.size(), value);
            if (ec == std::errc() && end == input.data() + input.size()) {
                return {};
            }
            return "takes " + accepted + ", not " + Quoted(input);
        },
        "", accepted);
}

CLI::Validator NumberAbove(double minimum) {
    const std::string accepted = "a number above " + Invariant::Shortest(minimum);
    return CLI::Validator(
        [=](std::string& input) -> std::string {
            const auto value = Invariant::ParseDouble(input);
            // The bound itself is refused. Without the finite test, infinity would pass as above
            // any minimum.
            if (value && std::isfinite(*value) && *value > minimum) {
                return {};
            }
            return "takes " + accepted + ", not " + Quoted(input);
        },
        "", accepted);
}

std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
    std::string text = error.what();
    // The commands parsed before the error say whose help to read.
    std::string help = "prizewheel";
    const CLI::App* last = app;
    for (const CLI::App* at = app; at != nullptr;) {
        // Without a filter, CLI11 returns only the subcommands that were parsed, so the walk
        // follows what the user typed.
        const auto parsed = at->get_subcommands();
        at = parsed.empty() ? nullptr : parsed.front();
        if (at != nullptr) {
            help += " " + at->get_name();
            last = at;
        }
    }
    // "--spins: 1 required N missing": CLI11's words for an option given without its value.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const auto colon = text.find(':');
        // Searching from the colon keeps an option name that contains "missing" from matching.
        // Other mismatches keep CLI11's text.
        if (colon != std::string::npos && text.find("missing", colon) != std::string::npos) {
            const std::string name = text.substr(0, colon);
            text = name + " needs a value";
            // Our checks are named by what they accept.
            const CLI::Option* option = last->get_option_no_throw(name);
            if (option != nullptr) {
                try {
                    const std::string accepted =
                        const_cast<CLI::Option*>(option)->get_validator()->get_name();
                    if (!accepted.empty()) {
                        text += ": " + accepted;
                    }
                } catch (const CLI::OptionNotFound&) {
                    // An option without a check takes any text.
                }
            }
        }
    }
    // "The following argument was not expected: --bogus"
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const auto colon = text.find(": ");
        // Skips the colon and space, giving for instance "prizewheel play does not take --bogus".
        text =
            help + " does not take " + (colon == std::string::npos ? text : text.substr(colon + 2));
    }
    return text + "\nSee: " + help + " --help\n";
}

namespace {

// "demo, play, save or tables"
std::string CommandNames(std::vector<const CLI::App*> commands) {
    // Commands without a group are for the tools themselves, not for people.
    std::erase_if(commands, [](const CLI::App* c) { return c->get_group().empty(); });
    std::string names;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        // The first name is tested before the last, so a single command gets no " or ".
        names += (k == 0 ? "" : k + 1 == commands.size() ? " or " : ", ") + commands[k]->get_name();
    }
    return names;
}

}  // namespace

std::string CheckCommandWords(const CLI::App& root, int argc, const char* const* argv) {
    const CLI::App* level = &root;
    std::string path = "prizewheel";
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // A filter makes CLI11 return registered subcommands, parsed or not. Commands without a
        // group are therefore accepted here, though CommandNames leaves them out.
        const auto commands = level->get_subcommands([](const CLI::App*) { return true; });
        if (commands.empty() || word.starts_with("-")) {
            // Options, and what the command itself reads, are the parser's to judge.
            return {};
        }
        const CLI::App* next = nullptr;
        for (const CLI::App* command : commands) {
            if (command->get_name() == word) {
                next = command;
            }
        }
        if (next == nullptr) {
            return path + ": " + Quoted(word) + " is not a command; the commands are " +
                   CommandNames(commands) + " (" + path + " --help)";
        }
        level = next;
        path += " " + std::string(word);
    }
    // The words ran out at this level. If it still has subcommands, it is a group and can't run
    // alone.
    const auto commands = level->get_subcommands([](const CLI::App*) { return true; });
    if (!commands.empty()) {
        return path + " needs a command: " + CommandNames(commands) + " (" + path + " --help)";
    }
    return {};
}

std::string ProjectFile(std::string_view relative) {
    namespace fs = std::filesystem;
    // With an error code, the filesystem calls report failure instead of throwing, and a failed
    // lookup counts as not found.
    std::error_code ec;
    if (fs::exists(relative, ec)) {
        return std::string(relative);
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::string(relative);
    }
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        const fs::path candidate = dir / relative;
        if (fs::exists(candidate, ec)) {
            return candidate.string();
        }
        // The root is its own parent, so the path never becomes empty and the loop would not end
        // without this.
        if (dir == dir.parent_path()) {
            break;
        }
    }
    return std::string(relative);
}

}  // namespace pw::app
