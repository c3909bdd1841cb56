#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "os/signal_exit_status.h"
#include "os/system_worker_launcher.h"

extern char** environ;

namespace varnel::process {

namespace {

class PosixWorker : public WorkerChannel {
 public:
  PosixWorker(pid_t pid, int output) : pid_(pid), output_(output) {}
  PosixWorker(const PosixWorker&) = delete;
  PosixWorker& operator=(const PosixWorker&) = delete;
  ~PosixWorker() override { close(output_); }

  void AskToStop(int signal) override { kill(pid_, signal); }
  void Kill() override { kill(pid_, SIGKILL); }

  int OutputDescriptor() const { return output_; }

  int WaitForExit() override {
    int status = 0;
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? SignalExitStatus(WTERMSIG(status)) : WEXITSTATUS(status);
  }

  // The descriptor does not block: a read ends with what the pipe holds.
  bool ReadAvailable(std::string& output) override {
    for (;;) {
      char buffer[4096];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got > 0) {
        output.append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got < 0 && errno == EAGAIN;
    }
  }

 private:
  pid_t pid_;
  int output_;
};

// The kernel's name for the running program: found again even when it was started through a
// relative path or PATH.
constexpr const char* kOwnProgram = "/proc/self/exe";

// The program beside this one named `name`, in the folder the kernel loaded this one from.
std::optional<std::string> SiblingPath(const std::string& name, std::string& error) {
  std::string own(4096, '\0');
  const ssize_t length = readlink(kOwnProgram, own.data(), own.size());
  if (length <= 0 || static_cast<size_t>(length) >= own.size()) {
    error = "cannot start " + name + ": this program's own folder is unknown: " +
            std::strerror(length < 0 ? errno : ENAMETOOLONG);
    return std::nullopt;
  }
  own.resize(static_cast<size_t>(length));
  const std::string path = own.substr(0, own.rfind('/') + 1) + name;
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) {
    error = "cannot start " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(facts.st_mode) || access(path.c_str(), X_OK) != 0) {
    error = "cannot start " + path + ": not a program that can be run";
    return std::nullopt;
  }
  return path;
}

}  // namespace

std::unique_ptr<WorkerChannel> SystemLauncher::Start(const std::vector<std::string>& arguments,
                                                     std::string& error) {
  std::string program = kOwnProgram;
  if (!siblingName_.empty()) {
    const std::optional<std::string> sibling = SiblingPath(siblingName_, error);
    if (!sibling) return nullptr;
    program = *sibling;
  }
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the worker: ") + std::strerror(errno);
    return nullptr;
  }
  fcntl(pipe[0], F_SETFL, fcntl(pipe[0], F_GETFL) | O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  // A process group of its own: Ctrl-C on the terminal reaches the starter alone, which passes
  // the stop on once, so that no worker takes a second signal for a fatal one.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::string name = siblingName_.empty() ? "varnel-cli" : siblingName_;
  std::vector<char*> argv{name.data()};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failure =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe[1]);
  if (failure != 0) {
    close(pipe[0]);
    error = (siblingName_.empty() ? std::string("cannot start a worker: ")
                                  : "cannot start " + program + ": ") +
            std::strerror(failure);
    return nullptr;
  }
  return std::make_unique<PosixWorker>(pid, pipe[0]);
}

// Every channel is one this launcher started.
void SystemLauncher::AwaitOutput(const std::vector<WorkerChannel*>& channels,
                                 std::chrono::milliseconds timeout) {
  std::vector<pollfd> ready;
  for (WorkerChannel* channel : channels) {
    ready.push_back(pollfd{static_cast<PosixWorker*>(channel)->OutputDescriptor(), POLLIN, 0});
  }
  poll(ready.data(), ready.size(), static_cast<int>(timeout.count()));
}

}  // namespace varnel::process
