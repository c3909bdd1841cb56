#pragma once

#include <string>

#include "os/worker_process.h"

namespace varnel::process {

// This platform's worker processes (SystemWorkerLauncher): linux/worker_process_linux.cpp and
// windows/worker_process_windows.cpp define its members, each channel it hands out being that
// file's own.
class SystemLauncher final : public WorkerLauncher {
 public:
  // Starts this very program.
  SystemLauncher() = default;
  // Starts the program `siblingName` (".exe" added on Windows) in this program's own folder.
  explicit SystemLauncher(std::string siblingName) : siblingName_(std::move(siblingName)) {}

  std::unique_ptr<WorkerChannel> Start(const std::vector<std::string>& arguments,
                                       std::string& error) override;
  void AwaitOutput(const std::vector<WorkerChannel*>& channels,
                   std::chrono::milliseconds timeout) override;

 private:
  std::string siblingName_;  // empty: this program
};

}  // namespace varnel::process
