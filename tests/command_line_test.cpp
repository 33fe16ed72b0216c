// The executable's command line as a newcomer meets it: mistakes named in plain words, and the
// project's own files found when it is started from another folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string Executable() {
    const char* exe = std::getenv("PW_PRIZEWHEEL");
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so do
    // not compile in a function that returns a string.
    EXPECT_NE(exe, nullptr) << "PW_PRIZEWHEEL names the executable under test";
    return exe == nullptr ? "" : exe;
}

// Runs the executable in `folder` as its working folder.
testing::ProcessResult RunIn(const fs::path& folder, std::vector<std::string> args) {
    // env changes to the folder and then becomes the executable, so the test process keeps its own
    // working folder and the exit status is the executable's own. The full command reads:
    // /usr/bin/env -C FOLDER EXECUTABLE ARGS.
    args.insert(args.begin(), {"/usr/bin/env", "-C", folder.string(), Executable()});
    return testing::RunProcess(args);
}

// One wrong command line and the words it must bring up. `name` becomes part of the test's name,
// so it has to be unique among the cases and made of letters and digits; `says` need only occur
// somewhere in the error output.
struct Mistake {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

// googletest finds this by its name and argument type when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const Mistake& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineMistakeTest : public ::testing::TestWithParam<Mistake> {};

TEST_P(CommandLineMistakeTest, NamesTheOptionAndWhatItTakes) {
    const auto& c = GetParam();
    testing::TempDir dir;
    const auto run = RunIn(dir.path(), c.args);
    // Exactly 1 tells a refused command line from a crash, which RunProcess reports as -1, and
    // from env failing to start the program, which gives 125 to 127.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr(c.says));
    // CLI11's own wording of its checks and types.
    for (const char* internal : {"not in range", "0.000000", "NONNEGATIVE", "POSITIVE",
                                 "A subcommand is required", "Could not convert"}) {
        // Checked apart from the expected sentence, since a message could hold the right words and
        // the library's own as well.
        EXPECT_THAT(run.err, Not(HasSubstr(internal)));
    }
}

// The upper limits are those of the number types: 2147483647 is the largest signed 32-bit value
// and 18446744073709551615 the largest unsigned 64-bit one. A negative number, a word, a fraction
// and a number that is too large all get the same sentence, with the text quoted as typed. The
// lists of commands are matched word for word, so adding or renaming a command means changing
// these cases too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineMistakeTest,
    ::testing::Values(
        Mistake{"NegativeSpins",
                {"play", "--offline", "--spins", "-5"},
                "--spins: takes a whole number from 0 to 2147483647, not \"-5\""},
        Mistake{"WordForSpins",
                {"play", "--offline", "--spins", "abc"},
                "--spins: takes a whole number from 0 to 2147483647, not \"abc\""},
        Mistake{"TooManySpins",
                {"play", "--offline", "--spins", "99999999999"},
                "--spins: takes a whole number from 0 to 2147483647, not \"99999999999\""},
        Mistake{"FractionOfSlots",
                {"play", "--offline", "--slots", "1.5"},
                "--slots: takes a whole number from 0 to 2147483647, not \"1.5\""},
        Mistake{"WordForSeed",
                {"play", "--offline", "--seed", "abc"},
                "--seed: takes a whole number from 0 to 18446744073709551615, not \"abc\""},
        Mistake{"NoHours", {"demo", "--hours", "0"}, "--hours: takes a number above 0, not \"0\""},
        Mistake{"WordForHours",
                {"demo", "--hours", "soon"},
                "--hours: takes a number above 0, not \"soon\""},
        Mistake{"SpinsWithoutValue",
                {"play", "--offline", "--spins"},
                "--spins needs a value: a whole number from 0 to 2147483647"},
        Mistake{"UnknownOption",
                {"play", "--offline", "--bogus"},
                "prizewheel play does not take --bogus"},
        Mistake{"UnknownCommand",
                {"spin"},
                "prizewheel: \"spin\" is not a command; the commands are demo, play, save, "
                "scratch, serve, simulate or tables"},
        Mistake{"UnknownToolCommand",
                {"tables", "show"},
                "prizewheel tables: \"show\" is not a command; the commands are dump, pack or "
                "check"},
        Mistake{"NoCommand",
                {},
                "prizewheel needs a command: demo, play, save, scratch, serve, simulate or tables"},
        Mistake{"ServeOfflineWithBackend",
                {"serve", "--offline", "--backend", "http://127.0.0.1:9"},
                "serve: give --offline or --backend URL, not both"},
        Mistake{"GroupWithoutCommand",
                {"save"},
                "prizewheel save needs a command: decode, "
                "encode or new"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, HelpShowsPlainTypesAndSucceeds) {
    testing::TempDir dir;
    for (const char* command : {"play", "demo"}) {
        const auto run = RunIn(dir.path(), {command, "--help"});
        // Asking for help is not a mistake: it ends with 0, and its text is looked for on standard
        // output.
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_THAT(run.out, Not(HasSubstr("NONNEGATIVE")));
        EXPECT_THAT(run.out, Not(HasSubstr("POSITIVE")));
        EXPECT_THAT(run.out, Not(HasSubstr("FLOAT")));
    }
}

TEST(CommandLineTest, DemoTellsWhereTheGameIsPlayed) {
    testing::TempDir dir;
    const auto run = RunIn(dir.path(), {"demo", "--hours", "6"});
    // Fatal, with the program's error output in the message: after a failed run the checks of the
    // text below would only hide the cause.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("played with \"prizewheel play\""));
    EXPECT_THAT(run.out, Not(HasSubstr("not playable")));
}

// googletest builds a new fixture for each test, so every test starts in a temporary folder of its
// own.
class ProjectFilesTest : public ::testing::Test {
  protected:
    // Reads the output as one JSON value per line. Parsing throws on anything else, an empty line
    // included, so a stray message on standard output fails the test that called this.
    static std::vector<nlohmann::ordered_json> Lines(const std::string& out) {
        std::vector<nlohmann::ordered_json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::ordered_json::parse(line));
        }
        return lines;
    }

    testing::TempDir dir_;
};

// Started from a folder that holds neither settings nor tables, the player uses the ones of the
// checkout it was built in.
TEST_F(ProjectFilesTest, PlayFromAnotherFolderFindsTheProjectsSettingsAndTables) {
    const auto run = RunIn(dir_.path(), {"play", "--offline", "--spins", "3", "--seed", "2",
                                         "--start", "2026-03-01T09:00:00Z"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"], "end");
    EXPECT_EQ(lines.back()["spins"], 3);
    // The save stays where the player was started.
    EXPECT_TRUE(fs::exists(dir_.path() / ".prizewheel" / "save" / "mdata.dat"));
}

TEST_F(ProjectFilesTest, CheckFromAnotherFolderChecksTheProjectsTables) {
    const auto run = RunIn(dir_.path(), {"tables", "check"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The temporary folder holds no tables of its own, so success means they were found elsewhere.
    EXPECT_THAT(run.out, HasSubstr("OK: the ten tables check out"));
}

TEST_F(ProjectFilesTest, AMissingSettingsFileIsNamedWithItsFolder) {
    const auto run = RunIn(dir_.path(), {"play", "--offline", "--settings", "mine.json"});
    EXPECT_EQ(run.exitCode, 1);
    // The folder is made canonical because the temporary path may lead through a symbolic link,
    // while a process sees its working folder with links resolved. Only the folder goes through
    // canonical(), which fails on a path that does not exist, as mine.json does not.
    EXPECT_THAT(run.err, HasSubstr("cannot read settings file " +
                                   (fs::canonical(dir_.path()) / "mine.json").string()));
}

// The tables may live in any folder, whatever its name; one that lacks some is named with them.
TEST_F(ProjectFilesTest, DataTakesAnyFolderHoldingTheTables) {
    const fs::path tables = dir_.path() / "balance-v2";
    fs::create_directories(tables);
    for (const auto& entry : fs::directory_iterator(testing::SourceDir() / "Data")) {
        // Just the .csv files directly in Data are copied; the iterator does not enter subfolders.
        if (entry.path().extension() == ".csv") {
            fs::copy_file(entry.path(), tables / entry.path().filename());
        }
    }
    // A changed allowance shows that these tables, not the shipped ones, were read.
    const fs::path general = tables / "General.csv";
    std::string text = testing::ReadBytes(general);
    // Swaps the first ",40," for ",7,", four characters for three. If the shipped table no longer
    // holds that text, find gives npos and replace throws, so the test fails here instead of
    // running on unchanged tables.
    text.replace(text.find(",40,"), 4, ",7,");
    testing::WriteBytes(general, text);
    auto run = RunIn(dir_.path(), {"play", "--offline", "--spins", "1", "--seed", "2", "--start",
                                   "2026-03-01T09:00:00Z", "--data", tables.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    // Other events may come before the spin, so it is looked up by its kind and not by its
    // position.
    const auto spin = std::find_if(lines.begin(), lines.end(),
                                   [](const auto& line) { return line["event"] == "spin"; });
    ASSERT_NE(spin, lines.end()) << run.out;
    // An allowance of 7 less the one spin played leaves 6; the original 40 would have left 39.
    EXPECT_EQ((*spin)["available"], 6);

    // Two tables go at once, to show that the message lists every missing one and does not stop at
    // the first. The same folder worked a moment ago, so nothing else can be the reason.
    fs::remove(tables / "Items.csv");
    fs::remove(tables / "LuckySlots.csv");
    run = RunIn(dir_.path(), {"play", "--offline", "--data", tables.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("does not hold the game tables; missing: Items, LuckySlots"));
}

}  // namespace
}  // namespace pw
