#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::testing {

// Other programs run from the tests, started with posix_spawn: fork() is not safe in a test
// process whose other threads may hold locks.

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` to its end with `input` on standard input.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input = {});

// A program left running, its standard output on a pipe the test reads.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int stdoutFd() const { return stdout_; }
    pid_t pid() const { return pid_; }
    void Kill(int signal);
    // The raw wait status; the child is reaped.
    int Wait();

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

// The last of the numbers a program prints one per line, reading its output as it comes.
class NumberLines {
  public:
    // Reads what is there; false at the end of the output.
    bool Read(int fd);
    std::optional<std::int64_t> last() const { return last_; }

  private:
    std::string pending_;
    std::optional<std::int64_t> last_;
};

}  // namespace pw::testing
