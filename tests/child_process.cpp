/*
 * Starts other programs with posix_spawn in two ways. RunProcess feeds a program its input from a
 * file, waits for it to end and reads both outputs back from files, while ChildProcess leaves it
 * running with standard output on a pipe. Both pass argv[0] as a path, with no search of PATH, and
 * throw when the program cannot be started. NumberLines turns the raw chunks read from such a pipe
 * into the last complete number.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testing/host_fixture.h"

extern char** environ;

namespace pw::testing {
namespace {

// The pointers borrow the strings of `argv`, which must outlive the spawn call.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    // posix_spawn finds the end of the arguments by this null.
    out.push_back(nullptr);
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A signal can interrupt the wait before the child ends, so EINTR tries again.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
    }
    return status;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input) {
    // Files, unlike pipes, cannot fill up and block a program that writes much before anyone
    // reads.
    TempDir dir;
    const auto in = dir.path() / "in", out = dir.path() / "out", err = dir.path() / "err";
    {
        // The block closes the file, so all input is on disk before the child opens it.
        std::ofstream f(in, std::ios::binary);
        f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    auto args = Argv(argv);
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the message uses rc and not errno.
    if (rc != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    const int status = WaitFor(pid);
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int fds[2];
    // Close-on-exec keeps both original ends out of the child; the copy made on descriptor 1 lacks
    // that flag and stays open. The parent closes its own write end below, or reading would never
    // reach the end of output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    auto args = Argv(argv);
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    stdout_ = fds[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitFor(pid_);
    }
    if (stdout_ >= 0) {
        ::close(stdout_);
    }
}

void ChildProcess::Kill(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

int ChildProcess::Wait() {
    const int status = WaitFor(pid_);
    // The number may be reused once the child is reaped; -1 stops Kill and the destructor from
    // signalling a stranger.
    pid_ = -1;
    return status;
}

// Blocks until output comes; a read error also gives false. A chunk may end inside a number:
// "12\n3" sets 12 and keeps "3", and a following "4\n" then makes 34.
bool NumberLines::Read(int fd) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        last_ = std::stoll(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
    }
    return true;
}

}  // namespace pw::testing
