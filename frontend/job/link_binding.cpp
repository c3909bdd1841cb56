/*
 * Binds the front end to the link library at run time, fetching function pointers by name on each
 * use. OpenLink loads the library and readies the adapter; LinkWrite and LinkRead then work
 * through the handle it stored in LinkModule, and ReleaseLink gives that load back. Loads left by
 * failed openings are counted in loadsKept until ReleaseKeptLoads returns them.
 */
#include "job/link_binding.h"

#include "job/link_entry_points.h"

namespace varnel {

namespace {

// The cast checks nothing, so Function must match the exported signature exactly. Callers test the
// result for null before calling it.
template <typename Function>
Function LookUp(const FrontEnd& frontEnd, const char* name) {
  return reinterpret_cast<Function>(link_loader::FindEntryPoint(frontEnd.LinkModule.handle, name));
}

// Packs the arguments behind one void pointer, the form CallSwallowingErrors hands to Run.
// `succeeded` starts false, so a missing entry point or an error raised midway counts as a
// failure.
struct WriteCall {
  const FrontEnd& frontEnd;
  uint8_t* pData;
  int32_t length;
  bool succeeded = false;

  static void Run(void* context) {
    auto& call = *static_cast<WriteCall*>(context);
    const auto writeBuffer = LookUp<WriteBufferFunction>(call.frontEnd, "WriteBuffer");
    if (writeBuffer == nullptr) return;
    call.succeeded = writeBuffer(call.pData, call.length, 0) != 0;
  }
};

// Works like WriteCall, except that ReadBuffer reports success by a non-null pointer, which is not
// used further.
struct ReadCall {
  const FrontEnd& frontEnd;
  uint8_t* pData;
  int32_t length;
  bool succeeded = false;

  static void Run(void* context) {
    auto& call = *static_cast<ReadCall*>(context);
    const auto readBuffer = LookUp<ReadBufferFunction>(call.frontEnd, "ReadBuffer");
    if (readBuffer == nullptr) return;
    call.succeeded = readBuffer(call.pData, call.length, 0) != nullptr;
  }
};

// Must run while the library is still loaded, right after the failed opening. The entry point is
// optional: without it, or with an answer not listed here, the refusal is kUntold.
LinkRefusal RefusalOfLastIni(const FrontEnd& frontEnd) {
  const auto deviceIniFailure = LookUp<DeviceIniFailureFunction>(frontEnd, "DeviceIniFailure");
  if (deviceIniFailure == nullptr) return LinkRefusal::kUntold;
  switch (deviceIniFailure()) {
    case kIniNoAdapter:
      return LinkRefusal::kNoAdapter;
    case kIniAdapterNotOpened:
      return LinkRefusal::kAdapterNotOpened;
    case kIniResetRefused:
      return LinkRefusal::kResetRefused;
    default:
      return LinkRefusal::kUntold;
  }
}

}  // namespace

bool LoadLinkLibrary(FrontEnd& frontEnd) {
  frontEnd.LinkModule.handle = link_loader::LoadLibraryFile(frontEnd.LinkModule.libraryFile);
  return frontEnd.LinkModule.handle != nullptr;
}

LinkOpening OpenLink(FrontEnd& frontEnd) {
  using Result = LinkOpening::Result;
  if (!LoadLinkLibrary(frontEnd)) return {Result::kLibraryNotLoaded, link_loader::LastLoadError()};
  const std::string& adapterId = frontEnd.LinkModule.adapterId;
  const auto deviceIni = LookUp<DeviceIniFunction>(frontEnd, "DeviceIni");
  const auto deviceIniById = LookUp<DeviceIniByIdFunction>(frontEnd, "DeviceIniById");
  // Only the entry point this job needs has to exist, so a library without DeviceIniById still
  // serves a job with an empty adapter ID.
  if (adapterId.empty() ? deviceIni == nullptr : deviceIniById == nullptr) {
    ReleaseLink(frontEnd);
    return {Result::kNoDeviceIni, adapterId.empty() ? "it has no entry point DeviceIni"
                                                    : "it has no entry point DeviceIniById"};
  }
  // Counted before the call: a DeviceIni that raises an error leaves its load in place too.
  ++frontEnd.LinkModule.loadsKept;
  // From a loadsKept of 0, the count is 1 during this call; success takes it back to 0, and the
  // caller then owes one ReleaseLink. A failure or an escaping error leaves it at 1 for
  // ReleaseKeptLoads.
  const int opened = adapterId.empty() ? deviceIni() : deviceIniById(adapterId.c_str());
  if (opened == 0) return {Result::kAdapterNotReady, {}, RefusalOfLastIni(frontEnd)};
  --frontEnd.LinkModule.loadsKept;
  return {Result::kOpened, {}};
}

bool LinkWrite(FrontEnd& frontEnd, uint8_t* pData, int32_t length) {
  WriteCall call{frontEnd, pData, length};
  return link_loader::CallSwallowingErrors(&WriteCall::Run, &call) && call.succeeded;
}

bool LinkRead(FrontEnd& frontEnd, uint8_t* pData, int32_t length) {
  ReadCall call{frontEnd, pData, length};
  const bool succeeded = link_loader::CallSwallowingErrors(&ReadCall::Run, &call) && call.succeeded;
  if (!succeeded) frontEnd.AbortFlag = true;
  return succeeded;
}

void ReleaseLink(FrontEnd& frontEnd) {
  link_loader::ReleaseLibraryLoad(frontEnd.LinkModule.handle);
}

void ReleaseKeptLoads(FrontEnd& frontEnd) {
  for (; frontEnd.LinkModule.loadsKept > 0; --frontEnd.LinkModule.loadsKept) {
    ReleaseLink(frontEnd);
  }
}

}  // namespace varnel
