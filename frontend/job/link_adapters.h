#pragma once

#include <string>
#include <vector>

#include "job/front_end.h"

// The attached adapters as the link library names them, learnt at run time. A library from
// before adapters had names (one without ListAdapterIds) knows only "the first adapter".
namespace varnel {

struct LinkAdapters {
  enum class Result {
    kListed,              // `ids` holds what was found, maybe nothing
    kLibraryNotLoadable,  // LastJob.linkLibraryError of the front end says why
    kListingFailed,       // the library found no listing of the system's devices
    kBusy,                // a library without names, whose adapter another job holds: not asked
  };
  Result result = Result::kListingFailed;
  // In port order. From a library without names: one empty ID standing for the first adapter,
  // when DeviceIni found one.
  std::vector<std::string> ids;
  bool named = true;
};

// Loads the library once, asks it and gives the load back. A library without names is asked
// through DeviceIni, which resets the adapter: under the job lock of the system's adapter, so
// that no running job is reset.
LinkAdapters ListLinkAdapters(FrontEnd& frontEnd);

}  // namespace varnel
