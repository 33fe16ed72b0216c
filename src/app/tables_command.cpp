// Table tools for designers: read a table as the game reads it, pack a spreadsheet export, and
// check the ten tables together.
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "economy/config_builder.h"
#include "economy/csv_exporter.h"
#include "economy/csv_loader.h"
#include "economy/csv_result.h"
#include "economy/csv_splitter.h"
#include "economy/table_checker.h"
#include "host/frame_loop.h"
#include "host/invariant.h"

namespace pw::app {
namespace {

namespace fs = std::filesystem;

// One set of options serves all three subcommands: dump reads file, pack reads file and out, check
// reads dir. An empty out means standard output.
struct TablesOptions {
    std::string file;
    std::string out;
    std::string dir = "Data/";
};

// Gives the file's bytes unchanged, or a failure whose message starts with the path. Binary mode
// matters: the check compares packed files byte for byte, and dump reports byte positions.
CsvResult<std::string> ReadText(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return CsvResult<std::string>::Fail(file.string() + ": no such file");
    }
    if (!fs::is_regular_file(file, ec)) {
        return CsvResult<std::string>::Fail(file.string() + ": not a file");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        return CsvResult<std::string>::Fail(file.string() + ": cannot be opened");
    }
    // Read in one piece at its size: a growing buffer would need twice a large table's size.
    std::string text;
    const auto size = fs::file_size(file, ec);
    // A file that shrank after its size was taken gives a short read, and gcount cuts the string
    // back to what arrived. A full read leaves the stream good, so the step below looks for
    // further bytes; a short one sets failbit and skips it.
    if (!ec) {
        text.resize(size);
        in.read(text.data(), static_cast<std::streamsize>(size));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A file that grew while it was read, or whose size the system does not know.
    if (in) {
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Only badbit counts as an error here, since a short read also sets eofbit and failbit and its
    // text is still accepted.
    if (in.bad()) {
        return CsvResult<std::string>::Fail(file.string() + ": cannot be read");
    }
    return CsvResult<std::string>::Ok(std::move(text));
}

// The packed resource of a table is its name + "Binary", whatever the file extension.
bool IsPacked(const fs::path& file) {
    // The stem drops the folder and the last extension, so "Data/FooBinary.txt" counts as packed
    // and "Data/Foo.csv" does not. The comparison is case-sensitive.
    const std::string stem = file.stem().string();
    constexpr std::string_view suffix = "Binary";
    return stem.size() >= suffix.size() &&
           stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Where the text stops being UTF-8, or npos.
std::size_t FirstNonUtf8(std::string_view text) {
    // Validate copies the bytes it checks to an output stream; this one drops them, as only the
    // verdict is wanted.
    struct Discard {
        void Put(char) {}
    } discard;
    rapidjson::MemoryStream in(text.data(), text.size());
    while (in.Tell() < text.size()) {
        const std::size_t at = in.Tell();
        // Runs of plain ASCII, which is most of a table, eight bytes at a time.
        std::uint64_t word = 0;
        // The mask picks the top bit of each byte, so zero means eight ASCII bytes. The length
        // test has to come first, or the copy could read past the end; memcpy is used because the
        // position need not be aligned for a 64-bit load. Ten ASCII bytes take one step of eight
        // and then two single ones.
        if (at + 8 <= text.size() &&
            (std::memcpy(&word, text.data() + at, 8), (word & 0x8080808080808080ULL) == 0)) {
            for (int k = 0; k < 8; ++k) {
                in.Take();
            }
        } else if (static_cast<unsigned char>(text[at]) < 0x80) {
            in.Take();
        } else if (!rapidjson::UTF8<>::Validate(in, discard)) {
            // Validate has already moved the stream into the bad sequence, so the position saved
            // before it is returned: that of the sequence's first byte.
            return at;
        }
    }
    return std::string_view::npos;
}

// Rows as a JSON array on standard output, one row object per line, written as they come, so that
// a large table never sits in memory a second time as JSON.
class JsonRowWriter {
  public:
    // The bracket goes in before any row, so a table without rows still comes out as a valid empty
    // array. buffer_ is declared ahead of writer_ because the writer takes it at construction.
    JsonRowWriter() : writer_(buffer_) { buffer_.Put('['); }

    // Cells pair with names by position: there may be fewer cells than names, but not more, since
    // keys_ is indexed by cell. The names are read on the first row and ignored after that, so one
    // writer serves one table.
    void Row(const CSVLoader::Names& names, std::span<const std::string_view> cells) {
        if (keys_.empty()) {
            // Every row has the same keys; they are escaped once, by the same writer rules.
            for (const auto& name : names) {
                rapidjson::StringBuffer key;
                rapidjson::Writer<rapidjson::StringBuffer> escape(key);
                escape.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
                keys_.emplace_back(key.GetString(), key.GetSize());
            }
        }
        // The array's own punctuation; each row is a complete JSON value of the writer's.
        if (rows_++ > 0) {
            buffer_.Put(',');
        }
        buffer_.Put('\n');
        // A writer accepts a single root value, so it is reset to begin another for each row. This
        // leaves the text already in the buffer alone.
        writer_.Reset(buffer_);
        writer_.StartObject();
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // The stored key already has its quotes and escapes, so it goes in raw. It is still
            // declared a string, because the writer accepts nothing else as an object key.
            writer_.RawValue(keys_[k].data(), keys_[k].size(), rapidjson::kStringType);
            writer_.String(cells[k].data(), static_cast<rapidjson::SizeType>(cells[k].size()));
        }
        writer_.EndObject();
        // Tested only after a complete row, so the buffer can pass the limit by up to one row.
        if (buffer_.GetSize() >= kFlushAt) {
            Flush();
        }
    }

    // Must be called once after the last row: rows still below the flush limit sit in the buffer
    // and no destructor writes them. One row gives "[", the object and "]" on three lines; no rows
    // give "[]".
    void Finish() {
        if (rows_ > 0) {
            buffer_.Put('\n');
        }
        buffer_.Put(']');
        buffer_.Put('\n');
        Flush();
        // fwrite may only have filled the C library's buffer, so an error such as a full disk can
        // first show at this flush.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Fail(std::string("cannot write standard output: ") + std::strerror(errno));
        }
    }

  private:
    static constexpr std::size_t kFlushAt = 256 * 1024;

    void Flush() {
        if (std::fwrite(buffer_.GetString(), 1, buffer_.GetSize(), stdout) != buffer_.GetSize()) {
            Fail(std::string("cannot write standard output: ") + std::strerror(errno));
        }
        buffer_.Clear();
    }

    rapidjson::StringBuffer buffer_;
    std::vector<std::string> keys_;
    std::size_t rows_ = 0;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

// Rows as the game reads them, and a warning for each line the format skipped or cut.
void Dump(const TablesOptions& opt) {
    const fs::path file(opt.file);
    auto text = ReadText(file);
    // The code below uses the text without another test, so it relies on Fail not returning.
    if (!text) {
        Fail(text.error);
    }
    const bool packed = IsPacked(file);
    if (const auto bad = FirstNonUtf8(text.value); bad != std::string_view::npos) {
        const std::string_view before = std::string_view(text.value).substr(0, bad);
        std::size_t line = 1;
        const std::string_view separator = packed ? CSVLoader::LineSeparator : "\n";
        for (auto at = before.find(separator); at != std::string_view::npos;
             at = before.find(separator, at + separator.size())) {
            ++line;
        }
        Fail(file.string() + ": not UTF-8 text (line " + std::to_string(line) + ", byte " +
             std::to_string(bad + 1) + ")");
    }
    const auto warn = [&file](TableLineNote note) {
        std::fprintf(stderr, "warning: %s: %s\n", file.string().c_str(), note.Text().c_str());
    };
    JsonRowWriter out;
    const auto row = [&out](const CSVLoader::Names& names,
                            std::span<const std::string_view> cells) { out.Row(names, cells); };
    if (packed) {
        // A table that fails to load is reported before its first row is written.
        std::string error = CSVLoader::ReadBinary(
            text.value, [](const auto&, std::span<const std::string_view>) {});
        if (!error.empty()) {
            Fail(file.string() + ": " + error);
        }
        CSVLoader::ReadBinary(text.value, row, warn);
    } else {
        // Comes after the UTF-8 check, so that the byte number reported there is the position in
        // the file itself.
        CSVSplitter::RemoveCarriageReturns(text.value);
        CSVLoader::ReadCsv(text.value, row, warn);
    }
    out.Finish();
}

// Written beside the target and renamed over it, so a failed write leaves the old file intact.
std::optional<std::string> WriteFile(const fs::path& file, std::string_view text) {
    // The suffix is added to the full name, "Foo.txt" becoming "Foo.txt.tmp", so the temporary
    // file shares the target's folder and the rename does not have to cross file systems. A file
    // already there under that name is overwritten.
    fs::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the test, because buffered bytes may only fail to reach the disk at this
        // point. A file that could not be opened is caught by the same test, as the stream is then
        // already in a failed state.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return file.string() + ": cannot be written";
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return file.string() + ": cannot be written (" + ec.message() + ")";
    }
    return std::nullopt;
}

void Pack(const TablesOptions& opt) {
    const fs::path file(opt.file);
    // Goes by the name alone, before the file is read, so a comma-separated file whose name ends
    // in "Binary" is refused too.
    if (IsPacked(file)) {
        Fail(file.string() + ": already a packed table; pack takes the comma-separated source");
    }
    const auto text = ReadText(file);
    if (!text) {
        Fail(text.error);
    }
    // The whole result is built in memory first, so a source that does not pack leaves the output
    // file untouched.
    const auto packed = CSVExporter::Pack(text.value);
    if (!packed) {
        Fail(file.string() + ": " + packed.error);
    }
    if (opt.out.empty()) {
        std::fwrite(packed.value.data(), 1, packed.value.size(), stdout);
        return;
    }
    if (const auto error = WriteFile(opt.out, packed.value)) {
        Fail(*error);
    }
}

// --- check ---------------------------------------------------------------------------------

TableProblem WholeTable(std::string_view table, std::string message) {
    // Sets only the table and the message; the other fields keep their defaults, as the problem
    // belongs to no single line.
    TableProblem problem;
    problem.table = table;
    problem.message = std::move(message);
    return problem;
}

// One entry of the report's file list. The note says which form was read and stays empty when the
// table failed to load.
struct Source {
    std::string table;
    std::string file;  // empty when none was found
    std::string note;
};

// The tables of a folder as the game reads them, and the faults of their files.
struct Loaded {
    // LoadTable puts each table it handles into either tables or errors, not both, so a failed
    // table is known by its error and not by empty rows.
    TableChecker::Tables tables;  // what the game reads: the packed file when there is one
    TableChecker::LoadErrors errors;
    // The comma-separated sources of the tables whose packed file differs from them.
    TableChecker::Tables editedSources;
    std::vector<TableProblem> sourceLines;  // lines the comma-separated sources lose
    // Packed files that differ from a fresh packing of their source, and sources that could not be
    // read or packed for that comparison.
    std::vector<TableProblem> stale;
    std::vector<TableProblem> packedLines;  // lines the packed files lose
    // One entry per table, in loading order, including the tables that failed; the report prints
    // them in this order.
    std::vector<Source> sources;
};

// Goes through the text twice: the Parse call yields the rows, then the Read call, with its rows
// ignored, yields the notes. If a packed text does not parse, the error is set, rows stays as it
// was and no notes come back. Only the packed branch writes to error, so it may be null for
// comma-separated text and must not be null for packed text.
std::vector<TableLineNote> Collect(std::vector<CSVData>& rows, std::string_view text, bool packed,
                                   std::string* error) {
    std::vector<TableLineNote> notes;
    const auto note = [&notes](TableLineNote n) { notes.push_back(std::move(n)); };
    const auto ignore = [](const CSVLoader::Names&, std::span<const std::string_view>) {};
    if (packed) {
        auto parsed = CSVLoader::ParseBinary(text);
        if (!parsed) {
            *error = parsed.error;
            return notes;
        }
        rows = std::move(parsed.value);
        CSVLoader::ReadBinary(text, ignore, note);
    } else {
        rows = CSVLoader::ParseCsv(text);
        CSVLoader::ReadCsv(text, ignore, note);
    }
    return notes;
}

// The game prefers the packed resource and falls back to the comma-separated one.
void LoadTable(const fs::path& dir, std::string_view table, Loaded& out) {
    // Drops what comes before the first slash: "Data/Foo" gives "Foo". Without a slash, find
    // returns npos, adding one wraps to 0, and the whole name is kept.
    const std::string name(table.substr(table.find('/') + 1));
    const auto packedFile = FindResourceFile(dir / (name + "Binary"));
    const auto csvFile = FindResourceFile(dir / name);
    Source source{std::string(table), "", ""};
    if (!packedFile && !csvFile) {
        out.errors.emplace(table, "no table file: neither " + (dir / (name + "Binary")).string() +
                                      "[.txt] nor " + (dir / name).string() + "[.csv]");
        out.sources.push_back(std::move(source));
        return;
    }

    // The source a designer edits comes first: its own faults, whether or not it ships.
    std::vector<CSVData> csvRows;
    std::optional<std::string> csvText;
    std::string csvError;
    if (csvFile) {
        auto text = ReadText(*csvFile);
        if (text) {
            csvText = std::move(text.value);
            const auto notes = Collect(csvRows, *csvText, false, nullptr);
            // The file name is passed only when both forms exist, since the table's name alone
            // would then not tell which of them lost the line.
            const auto lines = TableChecker::LineProblems(
                table, packedFile ? csvFile->filename().string() : "", notes);
            out.sourceLines.insert(out.sourceLines.end(), lines.begin(), lines.end());
        } else {
            // Held back until it is clear what it means: the table's load error if this is the
            // form the game reads, or a failed comparison if a packed file exists.
            csvError = text.error;
        }
    }

    // At least one of the two exists here, since the case with neither returned above.
    const fs::path& file = packedFile ? *packedFile : *csvFile;
    source.file = file.string();
    if (!packedFile) {
        if (!csvText) {
            out.errors.emplace(table, csvError);
        } else {
            out.tables.emplace(table, std::move(csvRows));
            source.note = "comma-separated";
        }
        out.sources.push_back(std::move(source));
        return;
    }

    const auto text = ReadText(file);
    if (!text) {
        out.errors.emplace(table, text.error);
        out.sources.push_back(std::move(source));
        return;
    }
    std::vector<CSVData> rows;
    std::string error;
    const auto notes = Collect(rows, text.value, true, &error);
    // A packed file that does not load is the table's error even if its source parsed well: there
    // is no falling back to the source's rows. Line problems already found in the source stay in
    // the report.
    if (!error.empty()) {
        out.errors.emplace(table, file.string() + ": " + error);
        out.sources.push_back(std::move(source));
        return;
    }
    const auto lines =
        TableChecker::LineProblems(table, csvFile ? file.filename().string() : "", notes);
    out.packedLines.insert(out.packedLines.end(), lines.begin(), lines.end());
    out.tables.emplace(table, std::move(rows));
    source.note = "packed";
    if (csvFile) {
        // The game never reads the source when the packed file is there, so an edit to the
        // source that was not packed again would silently not ship.
        const auto repacked =
            csvText ? CSVExporter::Pack(*csvText) : CsvResult<std::string>::Fail(csvError);
        // Three outcomes: a source that could not be read or packed is reported with the reason,
        // one that packs to other bytes is reported with the command that renews the packed file,
        // and an exact match is only noted in the file list.
        if (!repacked) {
            out.stale.push_back(WholeTable(table, csvFile->string() + ": " + repacked.error));
        } else if (repacked.value != text.value) {
            out.stale.push_back(WholeTable(table, file.string() + " is not the packed form of " +
                                                      csvFile->string() +
                                                      "; run: prizewheel tables pack " +
                                                      csvFile->string() + " -o " + file.string()));
            // These rows were parsed from the source above and are still unused, since only the
            // branch without a packed file moves them out. Check uses them for its second run.
            out.editedSources.emplace(table, std::move(csvRows));
        } else {
            source.note = "packed, current with " + csvFile->filename().string();
        }
    }
    out.sources.push_back(std::move(source));
}

std::string Fixed(double value, int decimals = 2) {
    return Invariant::Fixed(value, decimals);
}

std::string Shortest(double value) {
    return Invariant::Shortest(value);
}

std::string Money(double dollars) {
    return "$" + Fixed(dollars);
}

// Adds hours only when they come out whole: 7200 gives "7200 s (2 h)", while 5400 gives just "5400
// s".
std::string Duration(std::int64_t seconds) {
    if (seconds % 3600 == 0) {
        return std::to_string(seconds) + " s (" + std::to_string(seconds / 3600) + " h)";
    }
    return std::to_string(seconds) + " s";
}

// Without general the line on super wins is left out, as it needs the number of cards in an
// allowance.
void PrintCadence(const char* title, const TableSummary::Cadence& cadence,
                  const std::optional<TableSummary::General>& general) {
    std::printf("%s:", title);
    for (const auto& [items, times] : cadence.entries) {
        std::printf(" (every %d cards, %d times)", items, times);
    }
    if (cadence.entries.empty()) {
        std::printf(" no entries");
    }
    std::printf("\n  positions");
    // Starts as a space and turns into a comma after the first item, so no separator trails the
    // list. The lists further down work the same way.
    const char* sep = " ";
    for (const auto position : cadence.positions) {
        std::printf("%s%lld", sep, static_cast<long long>(position));
        sep = ", ";
    }
    // The list may hold only the first of the positions while the count covers them all: 20 listed
    // out of 50 ends in ", ... (50 in all)".
    if (cadence.positionCount > static_cast<std::int64_t>(cadence.positions.size())) {
        std::printf(", ... (%lld in all)", static_cast<long long>(cadence.positionCount));
    }
    std::printf("; cycle %lld", static_cast<long long>(cadence.cycle));
    if (cadence.cycle > 0 && !cadence.positions.empty() &&
        cadence.positions.back() == cadence.cycle) {
        std::printf(" (the last position is the cycle length and never matches)");
    }
    std::printf("\n");
    if (general) {
        std::printf("  super wins in a %d-card allowance at card", general->maxCards);
        sep = " ";
        for (const auto card : cadence.superWinCards) {
            std::printf("%s%d", sep, card);
            sep = ", ";
        }
        if (cadence.superWinCards.empty()) {
            std::printf(" none");
        }
        std::printf("\n");
    }
}

// Prints what could be worked out and leaves out the sections whose optional part is missing, so a
// folder with faulty tables still gets a report. The problems are not printed here: Check writes
// them to standard error afterwards.
void PrintSummary(const std::string& dir, const std::vector<Source>& sources,
                  const TableSummary& s) {
    std::printf("Tables in %s\n", dir.c_str());
    for (const auto& source : sources) {
        std::printf("  %-28s %s%s%s%s\n", source.table.c_str(),
                    source.file.empty() ? "(missing)" : source.file.c_str(),
                    source.note.empty() ? "" : " (", source.note.c_str(),
                    source.note.empty() ? "" : ")");
    }

    if (s.general) {
        const auto& g = *s.general;
        std::printf(
            "\nGeneral: %d cards per allowance, refilled %s after the last card; %d free slots "
            "spins; minigame prize %s for %d items; dollar limit %d\n",
            g.maxCards, Duration(g.cardRefreshTimerInSeconds).c_str(), g.freeSlots,
            g.slotsMinigamePrize.c_str(), g.maxSlotsMinigameItems, g.dollarLimit);
    }

    std::string options;
    for (const auto units : TableChecker::kReferencePayoutUnits) {
        options += (options.empty() ? "" : ", ") + std::to_string(units);
    }
    std::printf("\nCard tiers (reference payout options %s units; 10000 units = $1.00)\n",
                options.c_str());
    std::printf("  %4s %5s %12s %9s %15s  %s\n", "tier", "level", "coins needed", "top prize",
                "units", "options in range");
    for (const auto& tier : s.tiers) {
        std::string inRange;
        // Dividing by 10000.0 and not by an integer keeps the cents: 25000 units print as "25000
        // ($2.50)".
        for (const auto units : tier.options) {
            inRange += (inRange.empty() ? "" : ", ") + std::to_string(units) + " (" +
                       Money(units / 10000.0) + ")";
        }
        const std::string range =
            std::to_string(tier.minUnits) + "-" + std::to_string(tier.maxUnits);
        // The tier index counts from zero and the level from one, so tier 0 is shown as level 1.
        std::printf("  %4d %5d %12d %9s %15s  %s\n", tier.index, tier.index + 1, tier.coinsNeeded,
                    Money(tier.fakeMaxPrize).c_str(), range.c_str(),
                    inRange.empty() ? "none" : inRange.c_str());
    }

    std::printf(
        "\nWheel slices (16 rows per tier; each pair is Chance / ChancePoor; ChancePoor is drawn "
        "while the vault holds fewer vouchers than 'poor below')\n");
    std::printf("  %4s %9s %17s %11s %17s %17s %15s\n", "tier", "rows", "weight sums", "poor below",
                "coins per spin", "spins to level", "allowances");
    for (const auto& slice : s.slices) {
        const std::string rows =
            std::to_string(slice.firstRow) + "-" + std::to_string(slice.lastRow);
        const std::string sums =
            Shortest(slice.chance.weightSum) + " / " + Shortest(slice.chancePoor.weightSum);
        const std::string coins = Fixed(slice.chance.coins) + " / " + Fixed(slice.chancePoor.coins);
        std::string spins = "top tier";
        std::string allowances = "-";
        // The coins to be earned are those of the following tier, which the last tier does not
        // have. Both averages must be above zero, as each is a divisor. If the next tier needs 500
        // coins and a spin brings 20 or 12.5 on average, the column reads "25 / 40".
        const auto next = static_cast<std::size_t>(slice.tier) + 1;
        if (next < s.tiers.size() && slice.chance.coins > 0 && slice.chancePoor.coins > 0) {
            const double need = s.tiers[next].coinsNeeded;
            const double rich = need / slice.chance.coins;
            const double poor = need / slice.chancePoor.coins;
            spins = Fixed(rich, 0) + " / " + Fixed(poor, 0);
            // Counts one card per spin and uses the unrounded spins: 25 and 40 spins at 10 cards
            // per allowance give "2.5 / 4.0". The test on maxCards keeps a zero out of the
            // division.
            if (s.general && s.general->maxCards > 0) {
                allowances = Fixed(rich / s.general->maxCards, 1) + " / " +
                             Fixed(poor / s.general->maxCards, 1);
            }
        }
        std::printf("  %4d %9s %17s %11s %17s %17s %15s\n", slice.tier, rows.c_str(), sums.c_str(),
                    Shortest(slice.poorBelow).c_str(), coins.c_str(), spins.c_str(),
                    allowances.c_str());
    }

    std::printf("\nVictory types:");
    const char* sep = " ";
    for (const auto& victory : s.victories) {
        std::printf("%s%s from %d coins", sep, victory.type.c_str(), victory.coinTrigger);
        sep = ", ";
    }
    std::printf("%s\n", s.victories.empty() ? " none (every win is Standard)" : "");

    if (s.slots) {
        const auto& slots = *s.slots;
        std::printf(
            "\nLucky slots: %zu rows; spin price %d coins; free spins refill %s after the last "
            "one; ChancePoor below a vault of %s vouchers\n",
            slots.rows.size(), slots.coinPrice, Duration(slots.refreshTimer).c_str(),
            Shortest(slots.poorBelow).c_str());
        std::printf("  %4s %-18s %-16s %7s %11s\n", "row", "item", "symbol", "Chance",
                    "ChancePoor");
        // Row numbers are printed from one, while the index counts from zero.
        for (std::size_t i = 0; i < slots.rows.size(); ++i) {
            const auto& row = slots.rows[i];
            std::printf("  %4zu %-18s %-16s %7s %11s\n", i + 1, row.item.c_str(),
                        row.symbol.c_str(), Shortest(row.chance).c_str(),
                        Shortest(row.chancePoor).c_str());
        }
        std::printf(
            "  weight sums %s / %s; per spin %s / %s coins, %s / %s vouchers, %s / %s spins\n",
            Shortest(slots.chance.weightSum).c_str(), Shortest(slots.chancePoor.weightSum).c_str(),
            Fixed(slots.chance.coins).c_str(), Fixed(slots.chancePoor.coins).c_str(),
            Fixed(slots.chance.vouchers).c_str(), Fixed(slots.chancePoor.vouchers).c_str(),
            Fixed(slots.chance.slotsSpins).c_str(), Fixed(slots.chancePoor.slotsSpins).c_str());
    }

    std::printf("\n");
    // Each cadence is optional on its own, so either may be printed without the other.
    if (s.cadence) {
        PrintCadence("Lucky card cadence", *s.cadence, s.general);
    }
    if (s.cadenceFtue) {
        PrintCadence("First-day lucky card cadence", *s.cadenceFtue, s.general);
    }

    std::printf("\nScripted first cards:");
    sep = " ";
    for (const auto& id : s.ftueItems) {
        std::printf("%s%s", sep, id.c_str());
        sep = ", ";
    }
    std::printf("%s\n", s.ftueItems.empty() ? " none" : "");

    std::printf("Permission onboarding rewards:");
    sep = " ";
    for (std::size_t i = 0; i < s.permissionSteps.size(); ++i) {
        std::printf("%sstep %zu %d coins, %d vouchers", sep, i + 1, s.permissionSteps[i].coins,
                    s.permissionSteps[i].vouchers);
        sep = "; ";
    }
    std::printf("%s\n", s.permissionSteps.empty() ? " none" : "");

    std::printf("\nConfiguration build: %s\n",
                s.configBuilt ? "the game builds its configuration from these tables"
                              : "the game would not start with these tables");

    // Warnings belong to the report on standard output, unlike the problems, which go to standard
    // error.
    if (!s.warnings.empty()) {
        std::printf("\n");
        for (const auto& warning : s.warnings) {
            std::printf("warning: %s\n", warning.c_str());
        }
    }
}

// Loads the tables, checks them as the game reads them, then checks again with the edited sources
// in place of their packed files. The problems of both runs and of the files themselves are merged
// before anything is printed, and the command fails after the full report, not at the first fault.
void Check(const TablesOptions& opt) {
    const fs::path dir(opt.dir);
    std::error_code ec;
    // With an error code passed in, a path that does not exist or cannot be examined counts as not
    // a folder and does not throw.
    if (!fs::is_directory(dir, ec)) {
        Fail(opt.dir + ": not a folder");
    }
    Loaded loaded;
    // All tables are loaded before the first check, because they are checked together. One that
    // does not load leaves an entry in errors and the loop goes on.
    for (const auto table : ConfigBuilder::Sheets) {
        LoadTable(dir, table, loaded);
    }
    // The printed figures come from this run, on what the game reads; the second run below adds
    // problems only.
    TableSummary summary = TableChecker::Check(loaded.tables, loaded.errors);

    // Faults a designer made in the sources come before what packing them again would mend.
    std::vector<TableProblem> problems = loaded.sourceLines;
    if (!loaded.editedSources.empty()) {
        // The edited sources checked with the tables they are read with.
        TableChecker::Tables withEdits = loaded.tables;
        // Replaces the rows of the packed file with those of its edited source; tables without
        // such an edit keep what the game reads.
        for (auto& [table, rows] : loaded.editedSources) {
            withEdits.insert_or_assign(table, rows);
        }
        for (auto problem : TableChecker::Check(withEdits, loaded.errors).problems) {
            // Problems of tables that were not edited are dropped here, since the first run
            // already reports on them.
            const auto it = loaded.editedSources.find(problem.table);
            if (it == loaded.editedSources.end()) {
                continue;
            }
            // Names the source file, so that the problem is not taken for one in the packed table:
            // "Data/Foo" becomes "Foo.csv".
            const std::string name = problem.table.substr(problem.table.find('/') + 1);
            problem.source = name + ".csv";
            problems.push_back(std::move(problem));
        }
    }
    // The final order is lines lost in the sources, faults in edited sources, outdated packed
    // files, lines lost in packed files, and last the faults of the tables the game reads.
    problems.insert(problems.end(), loaded.stale.begin(), loaded.stale.end());
    problems.insert(problems.end(), loaded.packedLines.begin(), loaded.packedLines.end());
    problems.insert(problems.end(), summary.problems.begin(), summary.problems.end());
    summary.problems = std::move(problems);

    PrintSummary(opt.dir, loaded.sources, summary);
    // Standard error is not held back by this buffer, so without the flush the errors could appear
    // ahead of the report when both go to the same place.
    std::fflush(stdout);
    if (!summary.ok()) {
        for (const auto& problem : summary.problems) {
            std::fprintf(stderr, "error: %s\n", problem.Text().c_str());
        }
        Fail("check failed: " + std::to_string(summary.problems.size()) +
             (summary.problems.size() == 1 ? " problem" : " problems"));
    }
    std::printf("\nOK: the ten tables check out\n");
}

}  // namespace

// The callbacks run when the command line is parsed, after this function has returned. They hold
// the options through a shared pointer, which also keeps alive the fields that the parser writes
// to.
void AddTablesCommand(CLI::App& root) {
    auto opt = std::make_shared<TablesOptions>();
    auto* tables = root.add_subcommand("tables", "Read, pack and check the game tables");
    tables->require_subcommand(1);

    auto* dump = tables->add_subcommand(
        "dump", "Print a table's rows as JSON (packed when the name ends in \"Binary\")");
    dump->add_option("FILE", opt->file, "Table file")->required();
    dump->callback([opt] { Dump(*opt); });

    auto* pack = tables->add_subcommand("pack", "Pack a comma-separated table");
    // Shares its field with dump's argument, which causes no clash because exactly one subcommand
    // is required.
    pack->add_option("FILE", opt->file, "Comma-separated table file")->required();
    pack->add_option("-o,--output", opt->out, "Write here instead of to standard output");
    pack->callback([opt] { Pack(*opt); });

    auto* check = tables->add_subcommand(
        "check", "Check the ten tables of a folder together and summarise the balance");
    // Resolved before the option is added, because capture_default_str records the value the field
    // has at that moment, and the help should show the folder really used.
    opt->dir = ProjectFile(opt->dir);
    check->add_option("DIR", opt->dir, "Folder holding the tables")->capture_default_str();
    check->callback([opt] { Check(*opt); });
}

}  // namespace pw::app
