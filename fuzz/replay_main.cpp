// Without libFuzzer, a fuzz target replays its corpus and then a seeded stream of mutations of
// it, so every parser meets malformed input in each test run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Supplied by the fuzz target linked with this main, which first runs each collected file
// unchanged and then edited copies. A failed check in the target aborts the process, so the
// closing message is printed only when no input failed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        if (!std::filesystem::exists(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                inputs.emplace_back(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
            }
        }
    }
    // One empty input gives the mutations a starting point and keeps the modulo by inputs.size()
    // from dividing by zero.
    if (inputs.empty()) {
        inputs.emplace_back();
    }
    for (const auto& input : inputs) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    // The fixed seed repeats the same edits as long as the files are found in the same order.
    std::mt19937 rng(12345);
    const char* runs = std::getenv("PW_FUZZ_RUNS");
    // Text that is not a number gives 0, which skips the mutations.
    const int count = runs ? std::atoi(runs) : 2000;
    for (int n = 0; n < count; ++n) {
        std::string s = inputs[rng() % inputs.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which is valid for an insertion at the end; the
            // other edits need an existing byte and do nothing there. An empty string can
            // therefore only grow.
            const auto pos = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 4) {
                case 0:
                    s.insert(s.begin() + static_cast<long>(pos), static_cast<char>(rng()));
                    break;
                case 1:
                    if (pos < s.size())
                        s.erase(pos, 1 + rng() % 16);
                    break;
                case 2:
                    if (pos < s.size())
                        s[pos] = static_cast<char>(rng());
                    break;
                default:
                    if (pos < s.size())
                        s.resize(pos);
                    break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    std::printf("replayed %zu inputs and %d mutations\n", inputs.size(), count);
    return 0;
}
