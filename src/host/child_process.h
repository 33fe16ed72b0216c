#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pw {

// A program run as a child of this process that announces itself with its first line on
// standard output (a server's address). It is stopped with this object, and it ends with this
// process however that ends.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // Starts `argv` (the program's path first) and waits up to `timeoutSeconds` for its first
    // line, which `firstLine` receives without the line end. False with the reason in `error`
    // (the child is ended then).
    bool Start(const std::vector<std::string>& argv, double timeoutSeconds, std::string* firstLine,
               std::string* error);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // SIGTERM and a wait for the child's clean stop.
    void Stop();
    // SIGKILL at once.
    void Kill();

  private:
    void End(int signal);
    pid_t pid_ = -1;
};

}  // namespace pw
