#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Another copy of this very program, run as a worker with its standard output and error on a
// pipe that the starting program reads, and its standard input on the null device. A gang runs
// one per adapter: the link library keeps its channel records per process, so the jobs cannot
// share one process. One file per platform implements it: worker_process_posix.cpp and
// worker_process_windows.cpp.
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
  virtual std::string TakeOutput(bool& ended) = 0;
  // Waits for it to exit, after its output ended or it was killed: its exit status, or 128 + the
  // signal number for one a signal ended, as a shell reports it.
  virtual int Wait() = 0;

  // Waits until one of `workers` has written something or closed its output, at most `timeout`.
  // Output a worker wrote is kept for its TakeOutput.
  static void AwaitOutput(const std::vector<WorkerProcess*>& workers,
                          std::chrono::milliseconds timeout);
};

}  // namespace varnel::process
