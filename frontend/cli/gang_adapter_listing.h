#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "os/worker_process.h"

namespace varnel::cli {

struct GangAdapterListing {
  std::optional<std::vector<std::string>> ids;  // in port order; nothing: none to program
  int exitStatus = 0;                           // when there is nothing: the run's exit status
};

// The attached adapters' IDs for a gang, asked of the link library by a worker of its own
// (--gang-worker=list) under the silence limit: the gang never calls into the library itself, so
// a library that hangs in a call is ended instead of hanging the gang. When there is none to
// program, the lines that say why are printed on `err`; a stop signal ends the listing at once.
GangAdapterListing ListGangAdaptersThroughWorker(const std::string& linkLibraryFile,
                                                 std::chrono::milliseconds silenceLimit,
                                                 process::WorkerLauncher& launcher, std::FILE* err);

}  // namespace varnel::cli
