#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gang/gang_set.h"

namespace varnel::gang {

struct GangAdapterListing {
  std::optional<std::vector<std::string>> ids;  // in port order; nothing: none to program
  int exitStatus = 0;                           // when there is nothing: the run's exit status
  // What the listing worker said beside the protocol, as it said it and in its order: why it
  // found no adapter, a link library's message. Shown whether or not there are adapters.
  std::vector<std::string> workerLines;
  // Why the gang itself has no listing (the worker could not start, hung or ended without a
  // result), without a program's name before it; empty when the worker said why, or for a stop.
  std::string failure;
};

// The attached adapters' IDs for a gang, asked of the link library by a worker of its own
// (--gang-worker=list) under `setup`'s silence limit, launcher, look interval and pending stop:
// the gang never calls into the library itself, so a library that hangs in a call is ended
// instead of hanging the gang. A stop ends the listing at once. `refresh`, when given, is called
// after every look at the worker, as GangRows::Refresh is during a set.
GangAdapterListing ListGangAdaptersThroughWorker(const std::string& linkLibraryFile,
                                                 const GangSetup& setup,
                                                 const std::function<void()>& refresh = {});

}  // namespace varnel::gang
