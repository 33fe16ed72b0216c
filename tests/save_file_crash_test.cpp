// A process killed while it replaces the save file leaves the old save or the new one, never a
// torn, empty or mixed file. The writer is a separate program killed with SIGKILL right after a
// seeded random one of the file system events of its writes (temporary file created, written,
// closed, renamed, stale temporary removed). Test and writer share one CPU, so the event wakes
// the test before the writer gets much further and the kill lands close to that point.
#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "child_process.h"
#include "crash_save_text.h"
#include "persistence/atomic_file.h"
#include "persistence/save_file_codec.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPassPhrase = "crash-test pass phrase, 30 ch.";
constexpr int kKills = 300;

std::string Writer() {
    const char* path = std::getenv("PW_CRASH_WRITER");
    return path != nullptr ? path : "";
}

// The number of the save text the file holds, or none when it is not one of them.
std::optional<std::int64_t> SaveNumber(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto decoded = SaveFileCodec::Decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kPassPhrase);
    if (!decoded.ok()) {
        return std::nullopt;
    }
    const auto comma = decoded.text.find(',');
    if (decoded.text.rfind(R"({"n":)", 0) != 0 || comma == std::string::npos) {
        return std::nullopt;
    }
    const std::int64_t n = std::stoll(decoded.text.substr(5, comma - 5));
    if (decoded.text != testing::CrashSaveText(n)) {
        return std::nullopt;
    }
    return n;
}

class Inotify {
  public:
    explicit Inotify(const fs::path& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(
            fd_, folder.c_str(),
            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
    }
    ~Inotify() { ::close(fd_); }
    int fd() const { return fd_; }
    // Events on the save file or its temporaries since the last call.
    int Read() {
        alignas(inotify_event) char buffer[16 * 1024];
        int count = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                return count;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name).rfind("mdata.dat", 0) == 0) {
                    ++count;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_ = -1;
};

int Temporaries(const fs::path& folder, const std::string& save) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += AtomicFile::IsTemporaryOf(save, entry.path().filename().string()) ? 1 : 0;
    }
    return count;
}

// Keeps the calling thread, and the programs it starts, on the CPU it runs on.
class OneCpu {
  public:
    OneCpu() {
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCpu() { ::sched_setaffinity(0, sizeof before_, &before_); }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

  private:
    cpu_set_t before_{};
};

TEST(SaveFileCrashTest, AKilledWriteLeavesTheOldOrTheNewSave) {
    ASSERT_FALSE(Writer().empty()) << "PW_CRASH_WRITER is not set";
    const OneCpu oneCpu;
    testing::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    const fs::path save = data / "mdata.dat";
    const fs::path passPhraseFile = dir.path() / "pass";
    std::ofstream(passPhraseFile) << kPassPhrase << "\n";
    auto writer = [&](std::int64_t first, std::int64_t count) {
        return std::vector<std::string>{Writer(), data.string(), passPhraseFile.string(),
                                        std::to_string(first), std::to_string(count)};
    };

    const auto initial = testing::RunProcess(writer(0, 1));
    ASSERT_EQ(initial.exitCode, 0) << initial.err;
    ASSERT_EQ(SaveNumber(save), 0);

    std::mt19937 random(20260301);
    std::uniform_int_distribution<int> eventsBeforeKill(1, 16);
    Inotify events(data);
    std::int64_t held = 0;
    int newerThanReported = 0, leftTemporaries = 0, cleanedTemporaries = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int temporariesBefore = Temporaries(data, save.string());
        events.Read();
        const int target = eventsBeforeKill(random);
        testing::ChildProcess child(writer(held + 1, 1'000'000));
        testing::NumberLines progress;
        int seen = 0;
        bool open = true;
        while (open && seen < target) {
            pollfd fds[2] = {{events.fd(), POLLIN, 0}, {child.stdoutFd(), POLLIN, 0}};
            ASSERT_GT(::poll(fds, 2, 30'000), 0) << "the writer stalled";
            seen += events.Read();
            if (fds[1].revents != 0) {
                open = progress.Read(child.stdoutFd());
            }
        }
        child.Kill(SIGKILL);
        const int status = child.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
        while (progress.Read(child.stdoutFd())) {
        }

        const std::int64_t reported = progress.last().value_or(held);
        const auto now = SaveNumber(save);
        ASSERT_TRUE(now == reported || now == reported + 1)
            << "kill " << kill << " after " << target << " events: the file holds "
            << (now ? std::to_string(*now) : "no save") << ", the last write reported was "
            << reported;
        newerThanReported += *now == reported + 1 ? 1 : 0;
        const int temporariesAfter = Temporaries(data, save.string());
        leftTemporaries += temporariesAfter > 0 ? 1 : 0;
        cleanedTemporaries += temporariesBefore > 0 && progress.last() ? 1 : 0;
        ASSERT_LE(temporariesAfter, 1) << "a write left a temporary behind for a later one";
        held = *now;
    }
    // The kills did land inside writes, not only between them.
    EXPECT_GT(leftTemporaries, kKills / 20);
    EXPECT_GT(newerThanReported + cleanedTemporaries, 0);

    const auto last = testing::RunProcess(writer(held + 1, 1));
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(SaveNumber(save), held + 1);
    EXPECT_EQ(Temporaries(data, save.string()), 0);
}

}  // namespace
}  // namespace pw
