#include "hid_platform.h"
#include "shared_virtual_bus.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorlink {

#ifdef _WIN32
namespace {

// The Windows counterpart of linking the bus with -z nodelete: once used, this library stays in
// the process like a plugged-in device, whatever the front end releases after each step.
void PinThisLibrary() {
  static const bool pinned = [] {
    HMODULE self = nullptr;
    return GetModuleHandleExA(
               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
               reinterpret_cast<LPCSTR>(&PinThisLibrary), &self) != FALSE;
  }();
  (void)pinned;
}

}  // namespace
#endif

// The virtual link library's HID layer: the process-wide virtual bus, which outlives every load
// of this library.
HidPlatform& ActivePlatform() {
#ifdef _WIN32
  PinThisLibrary();
#endif
  return sim::SharedVirtualBus().Platform();
}

}  // namespace quorlink
