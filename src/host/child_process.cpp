/*
 * Starts a program with its standard output on a pipe and waits for its first line, which the
 * caller gets as the sign that it is up. Without a whole line in time the child is killed and the
 * start fails. One child is held at a time, and ending it also reaps it.
 */
#include "host/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace pw {

bool ChildProcess::Start(const std::vector<std::string>& argv, double timeoutSeconds,
                         std::string* firstLine, std::string* error) {
    Stop();
    if (argv.empty()) {
        *error = "no program to start";
        return false;
    }
    int out[2];
    if (pipe(out) != 0) {
        *error = "no pipe";
        return false;
    }
    // execv takes mutable pointers, so they point into this copy, which must stay unchanged until
    // the fork.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Asks the kernel to end the child if its parent dies first.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // No PATH search is done, so the first argument must be a path.
        execv(raw[0], raw.data());
        _exit(127);
    }
    // While the parent held this end open, the read below would never see the child's end of
    // output.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        *error = "fork failed";
        return false;
    }
    pid_ = pid;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits in 100 ms slices so that the deadline is checked again even if the child stays
        // silent.
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto end = text.find('\n');
    if (end == std::string::npos) {
        *error = text.empty() ? argv[0] + " ended or said nothing" : argv[0] + " said: " + text;
        Kill();
        return false;
    }
    *firstLine = text.substr(0, end);
    return true;
}

void ChildProcess::End(int signal) {
    // The guard matters because kill treats 0 and -1 as groups of processes; it also makes a
    // second call do nothing.
    if (pid_ > 0) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

void ChildProcess::Stop() {
    End(SIGTERM);
}

void ChildProcess::Kill() {
    End(SIGKILL);
}

}  // namespace pw
