#include "../hid_platform.h"
#include "hidraw_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  // Destroyed at unload, after the channels were closed through it.
  static HidrawPlatform platform;
  return platform;
}

}  // namespace quorlink
