// Table parsing throughput, against the two splitting regular expressions run by regex engines
// (std::regex, and PCRE2 as a second opinion) in the same run.
//
// Both patterns end in a lookahead that scans to the end of the text, so an engine spends time
// quadratic in the text size and libstdc++'s recursive matcher also needs stack in proportion to
// it (at 64 KB it already overflows the default 8 MB stack). The engines therefore run on the first
// rows of the table, about 4 KB, and our splitter runs on that same slice as well as on the whole
// table.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_exporter.h"
#include "economy/csv_loader.h"
#include "economy/csv_splitter.h"

namespace {

constexpr std::size_t kTableBytes = 5 * 1024 * 1024;
constexpr std::size_t kSliceBytes = 4 * 1024;

// A reward table shaped like the shipped ones: ids, tiers, chances, a few currencies, a quoted
// amount with a thousands comma, bracketed units and a comment column, with tiers repeating
// down the sheet so packing has something to mark.
std::string MakeTable(std::size_t targetBytes) {
    std::mt19937 rng(42);
    std::string csv =
        "Item_Id,Tier_Id,Chance,ChancePoor,Symbol_Id,Coin,Dollar,Voucher,Coins_to_LevelUP,Units,"
        "*Note\r\n";
    for (int row = 0; csv.size() < targetBytes; ++row) {
        csv += "item_" + std::to_string(rng() % 500) + ',';
        csv += std::to_string(row / 16) + ',';
        csv += std::to_string(rng() % 100) + '.' + std::to_string(rng() % 100) + ',';
        csv += (rng() % 3 ? std::to_string(rng() % 50) : std::string()) + ',';
        csv += (rng() % 4 ? "Cherry" : "") + std::string(",");
        csv += std::to_string((rng() % 40) * 250) + ',';
        csv += (rng() % 8 ? "" : "0.05") + std::string(",");
        csv += std::to_string(rng() % 3) + ',';
        csv += "\"" + std::to_string(1 + rng() % 30) + ",500\",";
        csv += "[" + std::to_string(rng() % 10) + "],";
        csv += (rng() % 5 ? "" : "\"tuned, see \"\"v2\"\"\"") + std::string("\r\n");
    }
    return csv;
}

const std::string& Table() {
    static const std::string table = MakeTable(kTableBytes);
    return table;
}

// Whole lines from the start of the table, carriage returns removed, as the line split sees it.
const std::string& Slice() {
    static const std::string slice = [] {
        std::string clean = pw::CSVSplitter::RemoveCarriageReturns(Table());
        return clean.substr(0, clean.rfind('\n', kSliceBytes) + 1);
    }();
    return slice;
}

const std::string& PackedTable() {
    static const std::string packed = [] {
        auto result = pw::CSVExporter::Pack(Table());
        if (!result.ok()) {
            std::abort();
        }
        return result.value;
    }();
    return packed;
}

void BM_ParseCsv(benchmark::State& state) {
    const std::string& text = Table();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pw::CSVLoader::ParseCsv(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

void BM_ParseBinary(benchmark::State& state) {
    const std::string& text = PackedTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pw::CSVLoader::ParseBinary(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseBinary)->Unit(benchmark::kMillisecond);

// Line split, then field split of every line: the part of a parse the regular expressions do.
void RunOurSplit(benchmark::State& state, const std::string& text) {
    std::vector<std::string_view> lines;
    std::vector<std::string_view> fields;
    for (auto _ : state) {
        std::size_t pieces = 0;
        pw::CSVSplitter::SplitLines(text, lines);
        for (const auto line : lines) {
            pw::CSVSplitter::SplitFields(line, fields);
            pieces += fields.size();
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
}

void BM_Split_Ours_Table(benchmark::State& state) {
    RunOurSplit(state, pw::CSVSplitter::RemoveCarriageReturns(Table()));
}
BENCHMARK(BM_Split_Ours_Table)->Unit(benchmark::kMillisecond);

void BM_Split_Ours_Slice(benchmark::State& state) {
    RunOurSplit(state, Slice());
}
BENCHMARK(BM_Split_Ours_Slice)->Unit(benchmark::kMicrosecond);

// ECMAScript has no inline flags; "(?s)" only concerns ".", which the pattern does not use, so
// it is dropped and the rest runs as written.
void BM_Split_StdRegex_Slice(benchmark::State& state) {
    const std::string& text = Slice();
    const std::regex lineSplit(std::string(pw::CSVLoader::LineSplitRegex.substr(4)));
    const std::regex fieldSplit{std::string(pw::CSVLoader::FieldSplitRegex)};
    const std::sregex_token_iterator end;
    for (auto _ : state) {
        std::size_t pieces = 0;
        for (std::sregex_token_iterator line(text.begin(), text.end(), lineSplit, -1); line != end;
             ++line) {
            const std::string lineText = line->str();
            for (std::sregex_token_iterator field(lineText.begin(), lineText.end(), fieldSplit, -1);
                 field != end; ++field) {
                ++pieces;
            }
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Split_StdRegex_Slice)->Unit(benchmark::kMicrosecond);

class Pcre2Pattern {
  public:
    explicit Pcre2Pattern(std::string_view pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                              &error, &offset, nullptr);
        if (code_ == nullptr) {
            std::abort();
        }
        match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    Pcre2Pattern(const Pcre2Pattern&) = delete;
    Pcre2Pattern& operator=(const Pcre2Pattern&) = delete;
    ~Pcre2Pattern() {
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }

    template <typename Piece>
    void Split(std::string_view text, Piece&& piece) const {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        std::size_t start = 0;
        while (pcre2_match(code_, subject, text.size(), start, 0, match_, nullptr) >= 0) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
            piece(text.substr(start, ovector[0] - start));
            start = ovector[1];
        }
        piece(text.substr(start));
    }

  private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
};

void BM_Split_Pcre2_Slice(benchmark::State& state) {
    const std::string& text = Slice();
    const Pcre2Pattern lineSplit(pw::CSVLoader::LineSplitRegex);
    const Pcre2Pattern fieldSplit(pw::CSVLoader::FieldSplitRegex);
    for (auto _ : state) {
        std::size_t pieces = 0;
        lineSplit.Split(text, [&](std::string_view line) {
            fieldSplit.Split(line, [&](std::string_view) { ++pieces; });
        });
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Split_Pcre2_Slice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
