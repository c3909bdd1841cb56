/*
 * Gives all callers the same WindowsHidPlatform, built on the first call.
 */
#include "hid_platform.h"
#include "windows_hid_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  static WindowsHidPlatform platform;
  return platform;
}

}  // namespace quorlink
