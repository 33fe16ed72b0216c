// Writes the crash test's save texts one after another through the game's own file writer,
// printing each number once its write has finished, until it is killed.
//   save_file_crash_writer DATA_FOLDER PASS_PHRASE_FILE FIRST COUNT
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crash_save_text.h"
#include "host/headless/headless_host.h"
#include "persistence/local_file_path_assistant.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER PASS_PHRASE_FILE FIRST COUNT\n", argv[0]);
        return 2;
    }
    std::string passPhrase;
    {
        std::ifstream in(argv[2]);
        std::getline(in, passPhrase);
    }
    const long long first = std::atoll(argv[3]);
    const long long count = std::atoll(argv[4]);

    pw::HeadlessOptions options;
    options.dataPath = argv[1];
    options.cachePath = (std::filesystem::path(argv[1]).parent_path() / "cache").string();
    options.resourceRoot = argv[1];
    pw::HeadlessHost host(options);
    for (long long n = first; n < first + count; ++n) {
        pw::LocalFilePathAssistant::SaveFile("mdata", pw::testing::CrashSaveText(n),
                                             pw::FilePath::SaveFolder, passPhrase);
        pw::LocalFilePathAssistant::WaitForWrites();
        const std::string line = std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
    }
    return 0;
}
