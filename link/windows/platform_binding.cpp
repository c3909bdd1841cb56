#include "../hid_platform.h"
#include "windows_hid_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  // Never destroyed: the channels are closed through it when the library is unloaded.
  static WindowsHidPlatform* const platform = new WindowsHidPlatform();
  return *platform;
}

}  // namespace quorlink
