/*
 * Holds the rules for a worker that do not depend on the platform. Start wraps the channel that a
 * launcher returns, and later calls go through that channel, guarded by two flags: outputEnded_
 * stops further reads, waited_ stops further signals and waits.
 */
#include "os/worker_process.h"

#include <utility>

#include "os/system_worker_launcher.h"

namespace varnel::process {

WorkerLauncher& SystemWorkerLauncher() {
  static SystemLauncher systemLauncher;
  return systemLauncher;
}

std::unique_ptr<WorkerLauncher> SiblingProgramLauncher(const std::string& programName) {
  return std::make_unique<SystemLauncher>(programName);
}

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::vector<std::string>& arguments,
                                                    std::string& error, WorkerLauncher& launcher) {
  std::unique_ptr<WorkerChannel> channel = launcher.Start(arguments, error);
  if (!channel) return nullptr;
  return std::make_unique<WorkerProcess>(launcher, std::move(channel));
}

WorkerProcess::~WorkerProcess() {
  if (!waited_) {
    // Killed first, as Wait has no time limit and would block on a worker still running.
    Kill();
    Wait();
  }
}

// Once waited for, the process is gone and its id or handle may name another: no signal then.
void WorkerProcess::AskToStop(int signal) {
  if (!waited_) channel_->AskToStop(signal);
}

void WorkerProcess::Kill() {
  if (!waited_) channel_->Kill();
}

void WorkerProcess::ReadAvailable() {
  if (!outputEnded_) outputEnded_ = !channel_->ReadAvailable(pendingOutput_);
}

std::string WorkerProcess::TakeOutput(bool& ended) {
  ReadAvailable();
  // Set after the read, so the last output and its end can arrive in one call.
  ended = outputEnded_;
  return std::exchange(pendingOutput_, std::string());
}

int WorkerProcess::Wait() {
  if (!waited_) {
    exitStatus_ = channel_->WaitForExit();
    waited_ = true;
  }
  return exitStatus_;
}

void WorkerProcess::AwaitOutput(const std::vector<WorkerProcess*>& workers,
                                std::chrono::milliseconds timeout) {
  std::vector<WorkerChannel*> open;
  for (WorkerProcess* worker : workers) {
    // A closed pipe counts as ready, so an ended worker left in the list would end each wait at
    // once.
    if (!worker->outputEnded_) open.push_back(worker->channel_.get());
  }
  // Also keeps front() below from being called on an empty list.
  if (open.empty()) return;
  workers.front()->launcher_.AwaitOutput(open, timeout);
}

}  // namespace varnel::process
