/*
 * Pins down how port IDs are cleaned of awkward characters and how they sort, numbers counting by
 * value.
 */
#include "adapter/port_id.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace adapter {
namespace {

TEST(PortId, KeepsOnlyCharactersThatNeedNoQuoting) {
  EXPECT_EQ(PortIdFrom("1-1.2"), "1-1.2");
  EXPECT_EQ(PortIdFrom("USB\\VID_1130&PID_0202\\5&2A&0&2"), "USB_VID_1130_PID_0202_5_2A_0_2");
  // Each replaced character, even the trailing newline, yields its own underscore, so the length
  // stays the same.
  EXPECT_EQ(PortIdFrom("a b/c:d\n"), "a_b_c_d_");
  EXPECT_EQ(PortIdFrom(""), "");
}

TEST(PortId, PortOrderComparesNumbersByValue) {
  std::vector<std::string> ids = {"1-1.10",    "virtual-10", "2-1",      "1-1.2",      "1-1",
                                  "virtual-2", "1-1.2.3",    "14.0-2.1", "hub3-port2", "1-01.2"};
  std::sort(ids.begin(), ids.end(), PortIdLess);
  // 1-1.2 precedes 1-1.10 because 2 < 10, where plain text order would reverse them.
  EXPECT_THAT(ids, ::testing::ElementsAre("1-1", "1-01.2", "1-1.2", "1-1.2.3", "1-1.10", "2-1",
                                          "14.0-2.1", "hub3-port2", "virtual-2", "virtual-10"));
  EXPECT_FALSE(PortIdLess("1-1.2", "1-1.2"));
  // Equal values spelled differently must still order exactly one way, or sorted listings could
  // vary.
  EXPECT_TRUE(PortIdLess("01", "1") != PortIdLess("1", "01"));
}

}  // namespace
}  // namespace adapter
