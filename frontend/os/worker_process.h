#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Another copy of this very program (or a program beside it), run as a worker with its standard
// output and error on a pipe that the starting program reads, and its standard input on the null
// device. A gang runs one per adapter: the link library keeps its channel records per process, so
// the jobs cannot share one process. The rules (what is kept of the output, the exit status told
// once, no worker outliving its starter) are portable, in WorkerProcess; each platform gives only
// the system calls, behind WorkerChannel and WorkerLauncher: linux/worker_process_linux.cpp and
// windows/worker_process_windows.cpp. A test gives its own launcher to play workers that die,
// stall or never start.
namespace varnel::process {

// The platform's half of one started worker: its process and the read end of its pipe.
class WorkerChannel {
 public:
  virtual ~WorkerChannel() = default;

  // Asks the worker to stop its job as `signal` (SIGHUP, SIGINT, SIGTERM) asks this program.
  virtual void AskToStop(int signal) = 0;
  // Ends the worker at once.
  virtual void Kill() = 0;
  // Adds what the pipe holds now to `output`, without waiting for more. False once the pipe is
  // closed and read to its end; it is not called again then.
  virtual bool ReadAvailable(std::string& output) = 0;
  // Waits for the process to end: its exit status, or 128 + the signal number for one a signal
  // ended (SignalExitStatus). Called once.
  virtual int WaitForExit() = 0;
};

// Starts workers and waits on their pipes: the system's (SystemWorkerLauncher), or a test's.
class WorkerLauncher {
 public:
  virtual ~WorkerLauncher() = default;

  // Starts the worker's program with `arguments` (the program's name is not among them). Null,
  // and `error` set, when it cannot be started.
  virtual std::unique_ptr<WorkerChannel> Start(const std::vector<std::string>& arguments,
                                               std::string& error) = 0;
  // Waits until one of `channels` (none of them read to its end) has something to read or has
  // closed its pipe, at most `timeout`. Each channel is one this launcher started.
  virtual void AwaitOutput(const std::vector<WorkerChannel*>& channels,
                           std::chrono::milliseconds timeout) = 0;
};

// This platform's processes of this very program.
WorkerLauncher& SystemWorkerLauncher();

// This platform's processes of the program `programName` (".exe" added on Windows) in this
// program's own folder, the one the system loaded it from: never one found on the search path or
// in the current folder, where anybody may have put a program of that name. Its Start refuses,
// with the program's path in the error, when there is none.
std::unique_ptr<WorkerLauncher> SiblingProgramLauncher(const std::string& programName);

class WorkerProcess {
 public:
  // Null, and `error` set, when the worker cannot be started.
  static std::unique_ptr<WorkerProcess> Start(const std::vector<std::string>& arguments,
                                              std::string& error,
                                              WorkerLauncher& launcher = SystemWorkerLauncher());
  WorkerProcess(WorkerLauncher& launcher, std::unique_ptr<WorkerChannel> channel)
      : launcher_(launcher), channel_(std::move(channel)) {}
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;
  // A worker still running is killed and waited for: none outlives its starter's reading.
  ~WorkerProcess();

  // Asks the worker to stop its job as `signal` (SIGHUP, SIGINT, SIGTERM) asks this program.
  void AskToStop(int signal);
  // Ends the worker at once, for one that neither finishes nor stops.
  void Kill();

  // What it wrote since the last call; `ended` once its output is closed (it has exited, or
  // closed both streams).
  std::string TakeOutput(bool& ended);
  // Waits for it to exit, after its output ended or it was killed: its exit status, or 128 + the
  // signal number for one a signal ended, as a shell reports it.
  int Wait();

  // Waits until one of `workers` (all started by one launcher) has written something or closed
  // its output, at most `timeout`. Output a worker wrote is kept for its TakeOutput.
  static void AwaitOutput(const std::vector<WorkerProcess*>& workers,
                          std::chrono::milliseconds timeout);

 private:
  void ReadAvailable();

  WorkerLauncher& launcher_;
  std::unique_ptr<WorkerChannel> channel_;
  std::string pendingOutput_;
  bool outputEnded_ = false;
  bool waited_ = false;
  int exitStatus_ = -1;
};

}  // namespace varnel::process
