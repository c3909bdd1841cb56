#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Another copy of this very program, run as a worker with its standard output and error on a
// pipe that the starting program reads, and its standard input on the null device. A gang runs
// one per adapter: the link library keeps its channel records per process, so the jobs cannot
// share one process. One file per platform implements it: linux/worker_process_linux.cpp and
// windows/worker_process_windows.cpp.
namespace varnel::process {

class WorkerProcess {
 public:
  // Starts the program's own executable with `arguments` (the program's name is not among
  // them). Null, and `error` set, when it cannot be started.
  static std::unique_ptr<WorkerProcess> Start(const std::vector<std::string>& arguments,
                                              std::string& error);
  // A worker still running is killed and waited for: none outlives its starter's reading.
  virtual ~WorkerProcess() = default;

  // Asks the worker to stop its job as `signal` (SIGHUP, SIGINT, SIGTERM) asks this program.
  virtual void AskToStop(int signal) = 0;
  // Ends the worker at once, for one that neither finishes nor stops.
  virtual void Kill() = 0;

  // What it wrote since the last call; `ended` once its output is closed (it has exited, or
  // closed both streams).
  std::string TakeOutput(bool& ended) {
    ReadAvailable();
    ended = outputEnded_;
    return std::move(pendingOutput_);
  }
  // Waits for it to exit, after its output ended or it was killed: its exit status, or 128 + the
  // signal number for one a signal ended, as a shell reports it.
  int Wait() {
    if (!waited_) {
      exitStatus_ = WaitForExit();
      waited_ = true;
    }
    return exitStatus_;
  }

  // Waits until one of `workers` has written something or closed its output, at most `timeout`.
  // Output a worker wrote is kept for its TakeOutput.
  static void AwaitOutput(const std::vector<WorkerProcess*>& workers,
                          std::chrono::milliseconds timeout);

 protected:
  // Adds what the pipe holds now to pendingOutput_, without waiting for more; sets outputEnded_
  // once the pipe is closed and read to its end.
  virtual void ReadAvailable() = 0;
  // Waits for the process to end: the status Wait gives.
  virtual int WaitForExit() = 0;

  std::string pendingOutput_;
  bool outputEnded_ = false;
  bool waited_ = false;

 private:
  int exitStatus_ = -1;
};

}  // namespace varnel::process
