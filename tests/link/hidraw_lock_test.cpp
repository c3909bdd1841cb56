/*
 * Checks, on a temporary file, that HidrawPlatform refuses to open a path it already holds open
 * and accepts it again after Close.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "hidraw_platform.h"

namespace quorlink {
namespace {

// Any file takes the lock as a hidraw node does.
TEST(HidrawOpen, ANodeHeldOpenByAnotherOpenerCannotBeOpenedUntilItIsClosed) {
  char path[] = "/tmp/hidraw-lock-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // mkstemp returns an open descriptor; closing it leaves the platform's own handles as the only
  // openers.
  close(file);
  HidrawPlatform platform;
  const HidOpenOptions shared;

  const HidHandle first = platform.Open(path, shared);
  ASSERT_NE(first, kInvalidHidHandle);
  EXPECT_EQ(platform.Open(path, shared), kInvalidHidHandle)
      << "a second open must not wait or share";
  platform.Close(first);
  const HidHandle again = platform.Open(path, shared);
  EXPECT_NE(again, kInvalidHidHandle);
  platform.Close(again);
  unlink(path);
}

}  // namespace
}  // namespace quorlink
