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

// The same for a caller that must not call into the library beyond listing (a gang's parent,
// which has no watchdog over such calls): a library without names is not asked at all and gives
// `named` false with nothing listed.
LinkAdapters ListNamedLinkAdapters(FrontEnd& frontEnd);

// The adapter a job runs on, chosen before its first step from FrontEnd::AdapterId.
struct AdapterChoice {
  enum class Result {
    kChosen,
    kNotAttached,          // the asked-for ID is not among `attachedIds`
    kLibraryCannotChoose,  // an ID was asked for and the library has no names
  };
  Result result = Result::kChosen;
  // The ID every opening of the job asks for, and the one its lock is named by. Empty: the job
  // opens whatever DeviceIni finds first (a library without names, one that cannot be loaded or
  // one that lists no adapter), under the lock of the first adapter.
  std::string adapterId;
  std::vector<std::string> attachedIds;
};

// Asks the library for the attached adapters without opening any: with no ID asked for, the
// first one in port order is the job's, so that the adapter it locks is the one it opens.
AdapterChoice ChooseAdapter(FrontEnd& frontEnd);

}  // namespace varnel
