/*
 * Makes the library's ActivePlatform() return the shared fake platform.
 */
#include "fake_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  return testing::TheFakePlatform();
}

}  // namespace quorlink
