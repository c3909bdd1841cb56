/*
 * Checks how hidraw node names are filtered and ordered, first on a list of names and then on a
 * temporary directory laid out like the class directory.
 */
#include "hidraw_nodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorlink {
namespace {

using ::testing::ElementsAre;

TEST(HidrawNodes, AreOrderedByTheirNumberAndOtherEntriesAreLeftOut) {
  // Sorted as text, hidraw10 would come before hidraw2. A name counts only if digits alone follow
  // the prefix, so "hidraw" and "hidraw3a" drop out.
  EXPECT_THAT(HidrawNodesInOrder({"hidraw10", "hidraw2", ".", "..", "hidraw", "hidrawx", "hidraw1",
                                  "hidraw3a", "mouse0", "hidraw0", "hidraw21"}),
              ElementsAre("hidraw0", "hidraw1", "hidraw2", "hidraw10", "hidraw21"));
}

TEST(HidrawNodes, ListingMapsClassEntriesToDeviceNodes) {
  char pattern[] = "/tmp/hidraw-nodes-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root(pattern);
  std::filesystem::create_directory(root / "class");
  for (const char* name : {"hidraw11", "hidraw9", "other"}) {
    std::ofstream(root / "class" / name).put('\n');
  }

  EXPECT_THAT(ListHidrawDevicePaths((root / "class").string(), "/dev"),
              ElementsAre("/dev/hidraw9", "/dev/hidraw11"));
  // A directory that does not exist gives an empty list, not an error.
  EXPECT_THAT(ListHidrawDevicePaths((root / "missing").string(), "/dev"), ::testing::IsEmpty());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quorlink
