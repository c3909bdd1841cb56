#pragma once

#include <cstdint>
#include <string>

#include "job/front_end.h"

// The run-time binding to the link library: loaded by file name for every job step, entry points
// looked up by name on every call, released at the step's end.
namespace varnel {

// What one OpenLink came to; it converts to true when the adapter is ready.
struct LinkOpening {
  enum class Result {
    kOpened,            // DeviceIni reported success
    kLibraryNotLoaded,  // the library file could not be loaded
    kNoDeviceIni,       // the library lacks the opening entry point; its load was given back
    kAdapterNotReady,   // DeviceIni reported failure; its load stays in place
  };
  Result result = Result::kLibraryNotLoaded;
  // Why the library file cannot be used, for kLibraryNotLoaded (the loader's own words) and
  // kNoDeviceIni; empty when it was loaded.
  std::string libraryError;
  // For kAdapterNotReady: why, when the library says.
  LinkRefusal refusal = LinkRefusal::kUntold;

  explicit operator bool() const { return result == Result::kOpened; }
};

// Adds one load of the link library and stores the handle (or the empty handle) in LinkModule.
bool LoadLinkLibrary(FrontEnd& frontEnd);
// Loads the library and calls DeviceIni, or DeviceIniById for LinkModule.adapterId when the job
// runs on a named adapter. When it reports failure, or raises an error
// (which is not intercepted), the load stays in place and is counted in LinkModule.loadsKept.
LinkOpening OpenLink(FrontEnd& frontEnd);
// WriteBuffer(pData, length, 0); true when it returned nonzero. Errors raised inside are
// swallowed as a failure. Never touches AbortFlag.
bool LinkWrite(FrontEnd& frontEnd, uint8_t* pData, int32_t length);
// ReadBuffer(pData, length, 0); true when it returned non-null. Errors raised inside are
// swallowed as a failure. A failure sets AbortFlag.
bool LinkRead(FrontEnd& frontEnd, uint8_t* pData, int32_t length);
// Gives back one load of the module in LinkModule.
void ReleaseLink(FrontEnd& frontEnd);
// Gives back every load that OpenLink kept, so that the library can unload and close what it
// opened. Called once a job's steps are over.
void ReleaseKeptLoads(FrontEnd& frontEnd);

}  // namespace varnel
