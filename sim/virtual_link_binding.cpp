#include "hid_platform.h"
#include "shared_virtual_bus.h"

namespace quorlink {

// The virtual link library's HID layer: the process-wide virtual bus, which outlives every load
// of this library.
HidPlatform& ActivePlatform() {
  return sim::SharedVirtualBus().Platform();
}

}  // namespace quorlink
