/*
 * Gives each test its own folder and a headless host working in it, with helpers for whole files.
 * SetUp makes the folder before the host and TearDown removes them in reverse, because the host's
 * data and cache paths lie inside the folder.
 */
#include "testing/host_fixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "host/log.h"

namespace pw::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The counter separates folders within one process, the random number those of parallel
    // processes.
    path_ = std::filesystem::temp_directory_path() /
            ("pw-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, as a destructor needs.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path SourceDir() {
    if (const char* env = std::getenv("PW_SOURCE_DIR")) {
        return env;
    }
    return PW_SOURCE_DIR_DEFAULT;
}

// Reads dir_, so it can be called only between SetUp and TearDown.
HeadlessOptions HostFixture::DefaultOptions() const {
    HeadlessOptions o;
    o.dataPath = (dir_->path() / "data").string();
    o.cachePath = (dir_->path() / "cache").string();
    o.resourceRoot = SourceDir().string();
    o.startUtc = *DateTime::FromParts(2026, 3, 1, 12, 0, 0);
    return o;
}

void HostFixture::SetUp() {
    Log::Clear();
    dir_ = std::make_unique<TempDir>();
    host_ = std::make_unique<HeadlessHost>(DefaultOptions());
}

void HostFixture::Restart(HeadlessOptions options) {
    // The old host must go first: assignment alone would build the new one while the old still
    // used the same folders.
    host_.reset();
    host_ = std::make_unique<HeadlessHost>(std::move(options));
}

void HostFixture::TearDown() {
    host_.reset();
    dir_.reset();
}

}  // namespace pw::testing
