#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/worker_process.h"

extern char** environ;

namespace varnel::process {

namespace {

class PosixWorker : public WorkerProcess {
 public:
  PosixWorker(pid_t pid, int output) : pid_(pid), output_(output) {}
  ~PosixWorker() override {
    if (!waited_) {
      Kill();
      Wait();
    }
    if (output_ >= 0) close(output_);
  }

  void AskToStop(int signal) override {
    if (!waited_) kill(pid_, signal);
  }
  void Kill() override {
    if (!waited_) kill(pid_, SIGKILL);
  }

  int OutputDescriptor() const { return outputEnded_ ? -1 : output_; }

 private:
  int WaitForExit() override {
    int status = 0;
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  // The descriptor does not block: a read ends with what the pipe holds.
  void ReadAvailable() override {
    while (!outputEnded_) {
      char buffer[4096];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got > 0) {
        pendingOutput_.append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      outputEnded_ = true;
    }
  }

  pid_t pid_;
  int output_;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::vector<std::string>& arguments,
                                                    std::string& error) {
  // The kernel's name for the running program: found again even when it was started through a
  // relative path or PATH.
  const char* const self = "/proc/self/exe";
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

  std::vector<char*> argv{const_cast<char*>("varnel-cli")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failure = posix_spawn(&pid, self, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe[1]);
  if (failure != 0) {
    close(pipe[0]);
    error = std::string("cannot start a worker: ") + std::strerror(failure);
    return nullptr;
  }
  return std::make_unique<PosixWorker>(pid, pipe[0]);
}

void WorkerProcess::AwaitOutput(const std::vector<WorkerProcess*>& workers,
                                std::chrono::milliseconds timeout) {
  std::vector<pollfd> ready;
  for (WorkerProcess* worker : workers) {
    const int descriptor = static_cast<PosixWorker*>(worker)->OutputDescriptor();
    if (descriptor >= 0) ready.push_back(pollfd{descriptor, POLLIN, 0});
  }
  if (ready.empty()) return;
  poll(ready.data(), ready.size(), static_cast<int>(timeout.count()));
}

}  // namespace varnel::process
