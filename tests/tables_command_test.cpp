// The table tools through the built executable, as a designer runs them.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_splitter.h"
#include "testing/host_fixture.h"

// POSIX leaves it to the program to declare this variable. It stands outside the namespace so that
// it names the C library's own, and it hands the test's environment on to the child process.
extern char** environ;

namespace pw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Base names: each table has a NAME.csv source and a NAMEBinary.txt packed form. The list drives
// the copying, the test of the packed files and the check of the shipped folder. The array size
// has to match the list, as a slot left over would be a null pointer.
constexpr std::array<const char*, 10> kTableNames = {"General",
                                                     "Items",
                                                     "CardTiers",
                                                     "VictoryTypes",
                                                     "BasicCards",
                                                     "LuckySlots",
                                                     "BasicCards_FTUE",
                                                     "LuckyCardCadence",
                                                     "LuckyCardCadence_FTUE",
                                                     "AdJoePermissionRewards"};

// Binary mode keeps carriage returns and stray bytes as they are. A file that cannot be opened
// reads as an empty string, so callers notice it only through what they compare.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier contents and writes the bytes unchanged, which the cases with mixed line
// endings and broken UTF-8 depend on.
void WriteFile(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The real tables in the source tree. Tests that alter a table work on the folder CopyData makes
// instead.
fs::path DataDir() {
    return testing::SourceDir() / "Data";
}

struct ToolRun {
    // Stays -1 when the program could not be started or was ended by a signal, so it matches
    // neither the 0 nor the 1 the tests expect.
    int code = -1;
    std::string out;
    std::string err;
};

class TablesToolTest : public ::testing::Test {
  protected:
    // Runs the executable without a shell, its output captured in files.
    ToolRun Tool(std::vector<std::string> args) {
        const char* exe = std::getenv("PW_PRIZEWHEEL");
        // ASSERT_NE would not compile in a function that returns a value, hence the expectation
        // followed by an early return. The code of -1 then fails the caller's own check too.
        EXPECT_NE(exe, nullptr) << "PW_PRIZEWHEEL names the executable under test";
        if (exe == nullptr) {
            return {};
        }
        // Both files are overwritten by the next run, so each run's text is read into the result
        // before returning.
        const fs::path outFile = dir_.path() / "stdout.txt";
        const fs::path errFile = dir_.path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions take effect in the child only, where they put the files in place of
        // standard output and standard error. The test's own streams are untouched.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // Has to come before the pointers are collected, since inserting can move the strings and
        // leave pointers to them dangling. The first argument is the program's own path, by
        // convention.
        args.insert(args.begin(), {exe, "tables"});
        std::vector<char*> argv;
        for (auto& arg : args) {
            // The pointers lead into args, which therefore must stay unchanged until the process
            // has been started.
            argv.push_back(arg.data());
        }
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Takes the path as given, without a search through PATH, and returns the error number
        // directly, with 0 for success.
        const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        ToolRun run;
        int status = 0;
        // The process id is meaningful only after a successful start, so that is tested before
        // waiting. An exit code exists only if the program ended by itself.
        if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.code = WEXITSTATUS(status);
        }
        // Read only after the wait, when the child has finished writing.
        run.out = ReadFile(outFile);
        run.err = ReadFile(errFile);
        return run;
    }

    // A copy of the shipped tables: the comma-separated sources, and the packed files too when
    // asked, so the loader's fallback to the sources is what a broken copy exercises.
    fs::path CopyData(bool withPacked) {
        // One call per test: copying a file onto one that already exists throws.
        const fs::path copy = dir_.path() / "Data";
        fs::create_directories(copy);
        for (const char* name : kTableNames) {
            fs::copy_file(DataDir() / (std::string(name) + ".csv"),
                          copy / (std::string(name) + ".csv"));
            if (withPacked) {
                fs::copy_file(DataDir() / (std::string(name) + "Binary.txt"),
                              copy / (std::string(name) + "Binary.txt"));
            }
        }
        return copy;
    }

    // Holds the captured output as well as the test's own inputs, so inputs must not be named
    // stdout.txt or stderr.txt.
    testing::TempDir dir_;
};

// --- dump ------------------------------------------------------------------------------------

struct DumpCase {
    const char* name;
    // The name matters as well as the contents, because it decides whether the tool reads the file
    // as packed or as comma-separated.
    const char* file;
    const char* text;
    const char* json;
    // What stderr says after "warning: FILE: ", line by line.
    std::vector<std::string> warnings = {};
};

// GoogleTest finds this by the argument's type and shows the case by name in its messages, instead
// of dumping the structure's bytes.
void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << c.name;
}

class TablesDumpTest : public TablesToolTest, public ::testing::WithParamInterface<DumpCase> {};

// Keys come in the row's own column order, not sorted; every value is the cell's text.
TEST_P(TablesDumpTest, PrintsRowsAsTheGameReadsThem) {
    const auto& c = GetParam();
    const fs::path file = dir_.path() / c.file;
    WriteFile(file, c.text);
    // No output option is given, so the rows arrive on standard output.
    const ToolRun run = Tool({"dump", file.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string warnings;
    for (const auto& warning : c.warnings) {
        warnings += "warning: " + file.string() + ": " + warning + "\n";
    }
    // The whole error output is compared, so an extra, missing or reordered warning fails. A case
    // that lists no warnings demands silence.
    EXPECT_EQ(run.err, warnings);
    // Parsing and printing both sides removes differences in spacing, while the ordered type keeps
    // the keys in the order written, so a changed column order still fails.
    EXPECT_EQ(nlohmann::ordered_json::parse(run.out).dump(),
              nlohmann::ordered_json::parse(c.json).dump());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TablesDumpTest,
    ::testing::Values(
        // Quotes and brackets trimmed, a quoted comma kept, a line without a first cell
        // skipped, a short row ends early.
        DumpCase{"CommaSeparated",
                 "Fixture.csv",
                 "Item_Id,Zulu,Alpha\r\n\"[gold]\",2500,\"a,b\"\nsilver,,\n,skipped,\nbronze,7\n",
                 R"([{"Item_Id":"gold","Zulu":"2500","Alpha":"a,b"},
                     {"Item_Id":"silver","Zulu":"","Alpha":""},
                     {"Item_Id":"bronze","Zulu":"7"}])",
                 {"line 4: the first cell is empty, so the line is skipped",
                  "line 5: the row is short: 2 cells for 3 columns; \"Alpha\" is left out"}},
        // An unclosed quote swallows the line feeds before it: no rows, but not silently.
        DumpCase{"UnclosedQuote",
                 "Quote.csv",
                 "Item_Id,Coin\ngold,5\n\"silver,6\n",
                 "[]",
                 {"line 1: lines 1-3 read as one line: the file has an odd number of double "
                  "quotes, so one is never closed",
                  "line 1: the line has an odd number of double quotes, so its cells do not split "
                  "where the commas are"}},
        DumpCase{"TextWithoutLineSeparator",
                 "NotPackedBinary.txt",
                 "Item_Id,Coin\ngold,5\n",
                 "[]",
                 {"line 1: no line separator (U+2588) anywhere: the whole text reads as the "
                  "header, so the table has no rows"}},
        // The repeat marker takes the cell above; nothing is trimmed.
        DumpCase{"Packed", "FixtureBinary.txt",
                 "Item_Id\u2551Zulu\u2551Alpha\u2588\"gold\"\u25512500\u2551a,b\u2551\u2588"
                 "silver\u2551\u2248\u2551\u2551\u2588",
                 R"([{"Item_Id":"\"gold\"","Zulu":"2500","Alpha":"a,b"},
                     {"Item_Id":"silver","Zulu":"2500","Alpha":""}])"},
        // Packed by its name alone, whatever the extension.
        DumpCase{"PackedWithoutExtension", "FixtureBinary", "Id\u2588x\u2551\u2588",
                 R"([{"Id":"x"}])"},
        DumpCase{"HeaderOnly", "Empty.csv", "Item_Id,Coin\n", "[]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TablesToolTest, DumpsAShippedPackedTableLikeItsSource) {
    const ToolRun packed = Tool({"dump", (DataDir() / "CardTiersBinary.txt").string()});
    const ToolRun source = Tool({"dump", (DataDir() / "CardTiers.csv").string()});
    ASSERT_EQ(packed.code, 0) << packed.err;
    ASSERT_EQ(source.code, 0) << source.err;
    // Compared as text, so the packed and comma-separated readers must agree on column order and
    // on every cell, not only on values that mean the same.
    EXPECT_EQ(packed.out, source.out);
    const auto rows = nlohmann::ordered_json::parse(packed.out);
    ASSERT_EQ(rows.size(), 10u);
    // Thousands stay as written; the configuration strips the commas.
    EXPECT_EQ(rows[1]["Coins_to_LevelUP"], "3,250");
}

struct DumpFailure {
    const char* name;
    const char* file;
    const char* text;  // null: no file
    // A part of the expected message, not all of it; the file's path is checked separately.
    const char* reason;
};

void PrintTo(const DumpFailure& c, std::ostream* os) {
    *os << c.name;
}

class TablesDumpFailureTest : public TablesToolTest,
                              public ::testing::WithParamInterface<DumpFailure> {};

TEST_P(TablesDumpFailureTest, ExitsWithTheReason) {
    const auto& c = GetParam();
    const fs::path file = dir_.path() / c.file;
    // Without a text the file is not created, which is how the missing file is tested.
    if (c.text != nullptr) {
        WriteFile(file, c.text);
    }
    const ToolRun run = Tool({"dump", file.string()});
    EXPECT_EQ(run.code, 1);
    // A refused file must print nothing on standard output, so that half a table is not mistaken
    // for a result.
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr(file.string()));
    EXPECT_THAT(run.err, HasSubstr(c.reason));
}

// CutOffRow has three columns but its row stops before the third, which is an error in a packed
// table where a comma-separated one gives only a warning. In NotUtf8 the byte is counted from 1 at
// the start of the file: the first line takes 13 bytes with its line feed, "ab" are 14 and 15, and
// the first bad byte is 16.
INSTANTIATE_TEST_SUITE_P(
    Reasons, TablesDumpFailureTest,
    ::testing::Values(DumpFailure{"Missing", "Nope.csv", nullptr, "no such file"},
                      DumpFailure{"DuplicateColumn", "DupBinary.txt",
                                  "Id\u2551Coin\u2551Id\u2588a\u25511\u2551b\u2551\u2588",
                                  "column \"Id\" appears twice"},
                      DumpFailure{"CutOffRow", "CutBinary.txt",
                                  "A\u2551B\u2551C\u2588"
                                  "1\u2551\u2588",
                                  "column \"C\" is number 3"},
                      DumpFailure{"NotUtf8", "Bytes.csv", "Item_Id,Coin\nab\xff\xfe,1\n",
                                  "not UTF-8 text (line 2, byte 16)"},
                      DumpFailure{"RandomBytesPacked", "NoiseBinary.txt",
                                  "\x9c\x01\xfa\x88\x00\x13\xe2\x96", "not UTF-8 text (line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder exists, so the answer must differ from the one for a missing file.
TEST_F(TablesToolTest, DumpRefusesAFolder) {
    const ToolRun run = Tool({"dump", dir_.path().string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("not a file"));
}

// --- pack ------------------------------------------------------------------------------------

class TablesPackedFilesTest : public TablesToolTest,
                              public ::testing::WithParamInterface<const char*> {};

// The game loads the packed files; they must be what packing the sources gives today.
TEST_P(TablesPackedFilesTest, CommittedPackedFileIsCurrent) {
    const std::string name = GetParam();
    // Without -o the packed text goes to standard output, so the committed file is compared
    // without being written to.
    const ToolRun run = Tool({"pack", (DataDir() / (name + ".csv")).string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(DataDir() / (name + "Binary.txt")))
        << "run: prizewheel tables pack Data/" << name << ".csv -o Data/" << name << "Binary.txt";
}

// Makes one test per table, so a stale packed file is reported for its own table and does not hide
// the others.
INSTANTIATE_TEST_SUITE_P(Shipped, TablesPackedFilesTest, ::testing::ValuesIn(kTableNames));

TEST_F(TablesToolTest, PackWritesTheOutputFileAndKeepsItWhenPackingFails) {
    const fs::path source = dir_.path() / "Sheet.csv";
    const fs::path out = dir_.path() / "SheetBinary.txt";
    // The star in front of Note marks the column as a comment. Both rows hold 5 under Coin, so the
    // second one can be written as a repeat.
    WriteFile(source, "Id,Coin,*Note\na,5,first\nb,5,second\n");
    ToolRun run = Tool({"pack", source.string(), "-o", out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // With -o the result goes to the file alone and standard output stays empty.
    EXPECT_THAT(run.out, IsEmpty());
    // The comment column is dropped and the repeated coin value written as the marker.
    EXPECT_EQ(ReadFile(out),
              "Id\u2551Coin\u2588"
              "a\u25515\u2551\u2588"
              "b\u2551\u2248\u2551\u2588");

    // Two columns named Id make packing fail while an output file from the first run already
    // exists.
    WriteFile(source, "Id,Coin,Id\na,5,b\n");
    run = Tool({"pack", source.string(), "-o", out.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("appears twice"));
    // Same contents as after the first run: a failed packing must not empty or half overwrite a
    // good file.
    EXPECT_EQ(ReadFile(out),
              "Id\u2551Coin\u2588"
              "a\u25515\u2551\u2588"
              "b\u2551\u2248\u2551\u2588");
    // No temporary file may stay beside the output after the failure.
    EXPECT_FALSE(fs::exists(dir_.path() / "SheetBinary.txt.tmp"));
}

TEST_F(TablesToolTest, PackRefusesAPackedFileAndAMissingOne) {
    ToolRun run = Tool({"pack", (DataDir() / "GeneralBinary.txt").string()});
    EXPECT_EQ(run.code, 1);
    // The refusal is about the form of the input; the file itself is a sound shipped table.
    EXPECT_THAT(run.err, HasSubstr("already a packed table"));
    run = Tool({"pack", (dir_.path() / "Nope.csv").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("no such file"));
}

// --- check -----------------------------------------------------------------------------------

TEST_F(TablesToolTest, CheckPassesOnTheShippedTables) {
    const ToolRun run = Tool({"check", DataDir().string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // A passing check writes nothing to the error output; its findings and summary go to standard
    // output.
    EXPECT_THAT(run.err, IsEmpty());
    for (const char* name : kTableNames) {
        // Each packed file must be named as matching its source, so a table left out of the check
        // fails here.
        EXPECT_THAT(run.out, HasSubstr("current with " + std::string(name) + ".csv"));
    }
    EXPECT_THAT(run.out, HasSubstr("the game builds its configuration from these tables"));
    EXPECT_THAT(run.out, HasSubstr("OK: the ten tables check out"));
    // Warnings are ruled out separately because they could appear in the standard output of a
    // check that still exits with 0.
    EXPECT_THAT(run.out, Not(HasSubstr("warning:")));
}

// The figures Data/README.md balances with: tier 0's expected coins per spin (Chance and
// ChancePoor), and one super win per allowance, plus the first-day cadence whose second
// position comes a card early because a super win advances the count twice.
TEST_F(TablesToolTest, CheckSummarisesTheBalanceTheReadmeQuotes) {
    const ToolRun run = Tool({"check", DataDir().string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("49.75 / 41.05"));
    // Six times the pair above: 6 x 49.75 = 298.50 and 6 x 41.05 = 246.30. A change to tier 0's
    // weights or coin rewards can move both lines.
    EXPECT_THAT(run.out, HasSubstr("298.50 / 246.30"));
    // The line feed is part of the expected text, so the list of cards must end there; "at card
    // 20, 39" would not match.
    EXPECT_THAT(run.out, HasSubstr("super wins in a 40-card allowance at card 20\n"));
    EXPECT_THAT(run.out, HasSubstr("super wins in a 40-card allowance at card 5, 19\n"));
    EXPECT_THAT(run.out, HasSubstr("ChancePoor below a vault of 250 vouchers"));
}

TEST_F(TablesToolTest, CheckFallsBackToTheCommaSeparatedSources) {
    // Only the sources are copied, so the check has no packed file to read and must say that it
    // used the other form.
    const fs::path copy = CopyData(false);
    const ToolRun run = Tool({"check", copy.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("comma-separated"));
}

TEST_F(TablesToolTest, CheckRefusesAMissingFolder) {
    const ToolRun run = Tool({"check", (dir_.path() / "nowhere").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("not a folder"));
}

// Table edits on a copy of the shipped sources. Rows are data rows, 1-based.
using Edit = std::function<void(std::vector<std::vector<std::string>>&)>;

// Gives the header at index 0 and the data rows after it, so data row n is simply sheet[n].
// WriteSheet joins cells as they are, so a cell with a comma survives the round trip only if it
// comes back from the splitter with its quotes still on.
std::vector<std::vector<std::string>> ReadSheet(const fs::path& file) {
    const std::string text = ReadFile(file);
    std::vector<std::vector<std::string>> sheet;
    for (const auto line : CSVSplitter::SplitLines(text)) {
        // Blank lines are left out, as they would shift the rows behind them away from their
        // numbers.
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> cells;
        for (const auto cell : CSVSplitter::SplitFields(line)) {
            // Makes a string of each cell, so the sheet stays valid after the file's text is gone
            // and edits can change it freely.
            cells.emplace_back(cell);
        }
        sheet.push_back(std::move(cells));
    }
    return sheet;
}

// Adds no quotes of its own, so an edit that puts a comma into a cell has to bring the quotes
// along.
void WriteSheet(const fs::path& file, const std::vector<std::vector<std::string>>& sheet) {
    std::string text;
    for (const auto& cells : sheet) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The comma goes before every cell but the first, so no trailing comma adds a column.
            text += (i > 0 ? "," : "") + cells[i];
        }
        text += '\n';
    }
    WriteFile(file, text);
}

// Returns the edit instead of doing it, so it can sit in the table of cases and run later on a
// freshly read sheet. The arguments are copied into it because they are gone by then.
Edit SetCell(int row, std::string column, std::string value) {
    return [=](auto& sheet) {
        const auto& header = sheet.front();
        // Columns are found by name in the header, so cases keep working when columns move. An
        // unknown name gives a position equal to the header's length, which the assertion catches.
        const auto at = std::find(header.begin(), header.end(), column) - header.begin();
        // A fatal failure leaves only this edit, not the test that called it, which then goes on
        // with the sheet unchanged.
        ASSERT_LT(static_cast<std::size_t>(at), header.size()) << column;
        // at() throws for a row or cell that does not exist, so a mistyped row number cannot write
        // outside the sheet.
        sheet.at(row).at(at) = value;
    };
}

// The header at index 0 makes the 1-based row number the right offset. Later rows move up by one,
// so only removing the last row leaves the other numbers as they were.
Edit DeleteRow(int row) {
    return [=](auto& sheet) { sheet.erase(sheet.begin() + row); };
}

struct BrokenCase {
    const char* name;
    const char* table;
    Edit edit;  // null: the table file is removed
    // A part of the expected error, with the table, row and column wherever the fault has them.
    const char* problem;
    // False for a fault that must be found in the source itself, because packed files would be
    // read instead; true where the mismatch between the two forms is the fault.
    bool withPacked = false;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class TablesCheckFailureTest : public TablesToolTest,
                               public ::testing::WithParamInterface<BrokenCase> {};

// One fault is planted in an otherwise sound copy, so the message can be tied to it. The shipped
// tables themselves are not touched.
TEST_P(TablesCheckFailureTest, NamesTheTableRowAndColumn) {
    const auto& c = GetParam();
    const fs::path copy = CopyData(c.withPacked);
    const fs::path file = copy / (std::string(c.table) + ".csv");
    // An empty function tests as false, which marks the case where the table's file is removed.
    if (c.edit) {
        auto sheet = ReadSheet(file);
        c.edit(sheet);
        WriteSheet(file, sheet);
    } else {
        fs::remove(file);
    }
    const ToolRun run = Tool({"check", copy.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr(c.problem));
    EXPECT_THAT(run.err, HasSubstr("check failed"));
}

// Each tier owns 16 rows, so tier t covers rows 16t + 1 to 16t + 16: row 17 opens tier 1, row 33
// opens tier 2, and tier 9 spans 145 to 160. Setting row 17 to 11 takes one from a sum of 100, and
// deleting row 160 leaves tier 9 with 15 rows. The expected texts hold the shipped figures, so a
// new balance can mean new numbers here.
INSTANTIATE_TEST_SUITE_P(
    Faults, TablesCheckFailureTest,
    ::testing::Values(
        BrokenCase{"SliceSumsTo99", "BasicCards", SetCell(17, "Chance", "11"),
                   "\"Data/BasicCards\" rows 17-32, column \"Chance\": tier 1's weights add up "
                   "to 99, not 100; the missing 1 goes to row 17"},
        BrokenCase{"PoorSliceOver100", "BasicCards", SetCell(160, "ChancePoor", "5"),
                   "\"Data/BasicCards\" rows 145-160, column \"ChancePoor\": tier 9's weights "
                   "add up to 101, not 100"},
        BrokenCase{"ChanceNotANumber", "BasicCards", SetCell(5, "Chance", "x"),
                   "\"Data/BasicCards\" row 5, column \"Chance\": \"x\" is not a number"},
        BrokenCase{"ShortSlice", "BasicCards", DeleteRow(160),
                   "\"Data/BasicCards\" rows 145-159: tier 9's slice has 15 rows; every tier "
                   "needs 16"},
        BrokenCase{"UnknownItem", "BasicCards", SetCell(2, "Item_Id", "Coins_7"),
                   "\"Data/BasicCards\" row 2, column \"Item_Id\": \"Coins_7\" is not an item"},
        BrokenCase{"WrongTier", "BasicCards", SetCell(33, "Tier_Id", "1"),
                   "\"Data/BasicCards\" row 33, column \"Tier_Id\": is 1, but the row is in "
                   "tier 2's slice"},
        BrokenCase{"TierCoinsNotANumber", "CardTiers", SetCell(3, "Coins_to_LevelUP", "lots"),
                   "\"Data/CardTiers\" row 3, column \"Coins_to_LevelUP\": \"lots\" is not a "
                   "whole number"},
        BrokenCase{"UnitsWithoutOption", "CardTiers",
                   [](auto& sheet) {
                       // Both ends are moved because one alone could leave an option inside. The
                       // range 30000-40000 falls between the options 20000 and 50000. An edit can
                       // call others, as here, by passing the sheet on.
                       SetCell(4, "MinUnits", "30000")(sheet);
                       SetCell(4, "MaxUnits", "40000")(sheet);
                   },
                   "\"Data/CardTiers\" row 4, columns \"MinUnits\" and \"MaxUnits\": the unit "
                   "range 30000-40000 holds no payout option"},
        BrokenCase{"GeneralNotANumber", "General", SetCell(1, "MaxCards", "forty"),
                   "Configuration not built: \"Data/General\" row 1, column \"MaxCards\""},
        BrokenCase{"BadSymbol", "LuckySlots", SetCell(4, "Symbol_Id", "Banana"),
                   "\"Data/LuckySlots\" row 4, column \"Symbol_Id\": \"Banana\" is not a slots "
                   "symbol"},
        BrokenCase{"SlotsSumOff", "LuckySlots", SetCell(1, "ChancePoor", "10"),
                   "\"Data/LuckySlots\" rows 1-14, column \"ChancePoor\": the weights add up to "
                   "99, not 100"},
        BrokenCase{"VictoryTypeUnknown", "VictoryTypes", SetCell(2, "VictoryType", "HugeWin"),
                   "\"Data/VictoryTypes\" row 2, column \"VictoryType\": \"HugeWin\""},
        BrokenCase{"CadenceNotANumber", "LuckyCardCadence", SetCell(1, "NumberTimes", "once"),
                   "\"Data/LuckyCardCadence\" row 1, column \"NumberTimes\""},
        BrokenCase{"TwoPermissionSteps", "AdJoePermissionRewards", DeleteRow(3),
                   "\"Data/AdJoePermissionRewards\": the table has 2 rows; the onboarding has "
                   "exactly three steps"},
        BrokenCase{"MissingTable", "LuckySlots", nullptr, "\"Data/LuckySlots\": no table file"},
        BrokenCase{"StalePackedFile", "General", SetCell(1, "MaxCards", "41"),
                   "GeneralBinary.txt is not the packed form of", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the packed files present the game never reads the sources; a fault made in a source
// must still be named in its own terms (a short row as a short row), before the staleness.
TEST_F(TablesToolTest, CheckReportsTheSourcesOwnFaultsBeforeTheStalePackedFile) {
    // The packed files come along unchanged, so after the edits they no longer match the source.
    const fs::path copy = CopyData(true);
    const fs::path file = copy / "BasicCards.csv";
    auto sheet = ReadSheet(file);
    SetCell(5, "Chance", "x")(sheet);
    sheet.at(8).resize(3);
    WriteSheet(file, sheet);
    const ToolRun run = Tool({"check", copy.string()});
    EXPECT_EQ(run.code, 1);
    // These texts include the source's file name, which shows that the fault was found in the
    // source and not in the packed table.
    const std::string shortRow =
        "error: \"Data/BasicCards\" (BasicCards.csv) line 9 (row 8), columns \"ChancePoor\" and "
        "\"Symbol_Id\": the row is short: 3 cells for 5 columns";
    const std::string badCell =
        "error: \"Data/BasicCards\" (BasicCards.csv) row 5, column \"Chance\": \"x\" is not a "
        "number";
    const std::string stale = "BasicCardsBinary.txt is not the packed form of";
    // Fatal, because the order is judged by position below and a text that is missing would give
    // npos there, making the comparison meaningless.
    ASSERT_THAT(run.err, HasSubstr(shortRow));
    ASSERT_THAT(run.err, HasSubstr(badCell));
    ASSERT_THAT(run.err, HasSubstr(stale));
    // The short row comes first although it lies further down than the bad cell in row 5: faults
    // in a row's shape are reported ahead of faults in its values.
    EXPECT_LT(run.err.find(shortRow), run.err.find(badCell));
    EXPECT_LT(run.err.find(badCell), run.err.find(stale));
    // The packed file the game reads is sound, so nothing else is blamed.
    EXPECT_THAT(run.err, HasSubstr("check failed: 5 problems"));
}

// Without packed files the source is the table; its lost lines fail the check.
TEST_F(TablesToolTest, CheckFailsOnLinesTheSourceLoses) {
    const fs::path copy = CopyData(false);
    const fs::path file = copy / "General.csv";
    WriteFile(file, ReadFile(file) + ",stray\n");
    const ToolRun run = Tool({"check", copy.string()});
    EXPECT_EQ(run.code, 1);
    // The dump command only warns about such a line; here the same finding has to be an error with
    // exit code 1.
    EXPECT_THAT(run.err, HasSubstr("error: \"Data/General\" line 3: the first cell is empty, so "
                                   "the line is skipped"));
}

}  // namespace
}  // namespace pw
