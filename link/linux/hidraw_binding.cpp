#include "../hid_platform.h"
#include "hidraw_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  // Never destroyed: the channels are closed through it when the library is unloaded.
  static HidrawPlatform* const platform = new HidrawPlatform();
  return *platform;
}

}  // namespace quorlink
