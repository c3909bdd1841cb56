/*
 * Checks how ListAdapterIds names the attached adapters by port and how DeviceIniById opens one of
 * them. Each test fills fake().interfaces with what the system lists, calls the library, then
 * reads back the recorded calls, writes and messages. The opened channels live in the global
 * records DataChannel and CommandChannel, which outlast a single call, so a test that makes
 * several calls clears the recordings in between and can check what the earlier call left open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "link_test_fixture.h"
#include "quorlink.h"

namespace quorlink::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets both fields from one port, so that collections given the same port also belong to one
// device: "1-1.2" gives usbDevice "usb-1-1.2".
FakeInterface OnPort(FakeInterface item, std::string port) {
  // Must come before the next line, which moves the string out of port.
  item.usbDevice = "usb-" + port;
  item.portId = std::move(port);
  return item;
}

// The strings of a NUL-separated list ended by an empty string.
std::vector<std::string> IdsIn(const std::vector<char>& buffer) {
  std::vector<std::string> ids;
  // Steps over the string just stored and its NUL, 5 + 1 = 6 characters for "1-1.2". Only an empty
  // string ends the loop, so the buffer must hold the closing NUL.
  for (const char* id = buffer.data(); *id != '\0'; id += ids.back().size() + 1)
    ids.emplace_back(id);
  return ids;
}

// Two adapters whose collections the system lists interleaved, the one on port 1-1.10 first, and
// a foreign device that the listing does not name as an adapter's.
class TwoAdapters : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    FakeInterface mouse = AdapterDataInterface("/hid/mouse");
    mouse.vendorId = 0x046D;
    mouse.portId.clear();
    // Data of 1-1.10 comes first and its command collection last, so pairing neighbours in the
    // list would join two different adapters.
    fake().interfaces = {mouse, OnPort(AdapterDataInterface("/hid/a-data"), "1-1.10"),
                         OnPort(AdapterDataInterface("/hid/b-data"), "1-1.2"),
                         OnPort(AdapterCommandInterface("/hid/b-command"), "1-1.2"),
                         OnPort(AdapterCommandInterface("/hid/a-command"), "1-1.10")};
  }

  // Returns the path of every recorded write without looking at its bytes. It stands for resets
  // only where the test causes no other writes.
  static std::vector<std::string> ResetsSentOn() {
    std::vector<std::string> paths;
    for (const WrittenReport& report : fake().writes) paths.push_back(report.path);
    return paths;
  }
};

TEST_F(TwoAdapters, AreListedInPortOrderWithTheirIdsAndNothingIsOpened) {
  const int needed = ListAdapterIds(nullptr, 0);
  // Each sizeof counts the NUL of its literal: 6 + 7, plus 1 for the empty string that ends the
  // list, makes 14.
  ASSERT_EQ(needed, static_cast<int>(sizeof("1-1.2") + sizeof("1-1.10") + 1));
  std::vector<char> buffer(needed, 'x');
  EXPECT_EQ(ListAdapterIds(buffer.data(), needed), needed);
  // Ports are ordered by number: as plain text "1-1.10" would sort before "1-1.2", and the system
  // lists it first too.
  EXPECT_THAT(IdsIn(buffer), ElementsAre("1-1.2", "1-1.10"));
  EXPECT_EQ(buffer.back(), '\0');

  EXPECT_THAT(fake().CallsStartingWith("Open "), IsEmpty());
  // One for the size query and one for the filling call: each walks the system's list anew and
  // releases it.
  EXPECT_EQ(fake().CallsStartingWith("DestroyInterfaceSet").size(), 2u);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(TwoAdapters, ATooSmallBufferGetsAnEmptyListAndTheSizeNeeded) {
  // The buffer really holds the 14 bytes needed, but the call is told 13, one too few.
  std::vector<char> buffer(14, 'x');
  EXPECT_EQ(ListAdapterIds(buffer.data(), 13), 14);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x') << "nothing is written past the empty list";
}

TEST_F(LinkTest, ListingArgumentsAndFailures) {
  char buffer[8] = {'x', 'x'};
  EXPECT_EQ(ListAdapterIds(buffer, -1), -1);
  EXPECT_EQ(ListAdapterIds(nullptr, 8), -1);
  EXPECT_EQ(buffer[0], 'x');

  // No adapter: an empty list, one NUL.
  EXPECT_EQ(ListAdapterIds(buffer, sizeof(buffer)), 1);
  EXPECT_EQ(buffer[0], '\0');

  // The collections of one adapter make one entry.
  AttachAdapter();
  // Three characters, their NUL and the closing NUL: 3 + 1 + 1 = 5.
  EXPECT_EQ(ListAdapterIds(buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(buffer, "1-1");

  // A listing that cannot be made gives -1, which a caller can tell from the 1 of an empty list.
  fake().interfaceSetUnavailable = true;
  EXPECT_EQ(ListAdapterIds(buffer, sizeof(buffer)), -1);

  // What the system throws stays in the library.
  fake().interfaceSetUnavailable = false;
  fake().interfaces[0].pathQueryThrows = true;
  EXPECT_EQ(ListAdapterIds(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(DeviceIniById("1-1"), 0);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(TwoAdapters, OpeningOneNeverTouchesTheOthersCollections) {
  ASSERT_EQ(DeviceIniById("1-1.2"), 1);

  EXPECT_STREQ(DataChannel.szPath, "/hid/b-data");
  EXPECT_STREQ(CommandChannel.szPath, "/hid/b-command");
  EXPECT_THAT(fake().CallsStartingWith("Open "),
              ElementsAre("Open /hid/b-data r w", "Open /hid/b-command r w"));
  EXPECT_THAT(ResetsSentOn(), ElementsAre("/hid/b-command"));
  EXPECT_THAT(messages(), IsEmpty());

  fake().calls.clear();
  ASSERT_EQ(DeviceIniById("1-1.10"), 1);
  EXPECT_THAT(fake().CallsStartingWith("Open "),
              ElementsAre("Open /hid/a-data r w", "Open /hid/a-command r w"));
  // The channels of 1-1.2 are no longer among the open paths, so the second call closed them
  // before or while opening its own.
  EXPECT_THAT(fake().OpenPaths(), ElementsAre("/hid/a-command", "/hid/a-data"));
}

// As DeviceIni without an adapter: 0, no message, nothing sent, and no channel left open that a
// later transfer could reach (not even the one a successful call opened before).
TEST_F(TwoAdapters, AnIdNotAttachedFailsLikeDeviceIniWithoutAdapter) {
  // "1-1" is the beginning of both attached ids and still must not match. The cast gives the list
  // a single element type, which the loop needs.
  for (const char* id : {"1-1.3", "1-1", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(id == nullptr ? "null" : id);
    // Opens an adapter anew in each round, so that the failing call has channels to close.
    ASSERT_EQ(DeviceIni(), 1);
    fake().writes.clear();
    fake().calls.clear();

    EXPECT_EQ(DeviceIniById(id), 0);

    EXPECT_THAT(fake().CallsStartingWith("Open "), IsEmpty());
    EXPECT_THAT(fake().writes, IsEmpty());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(IsChannelOpen(DataChannel));
    EXPECT_FALSE(IsChannelOpen(CommandChannel));
    EXPECT_EQ(fake().OpenHandleCount(), 0u);
  }
  std::uint8_t packet[64] = {};
  EXPECT_EQ(WriteBuffer(packet, 64, 0), 0);
  EXPECT_THAT(fake().writes, IsEmpty());
}

TEST_F(TwoAdapters, DeviceIniStillTakesTheFirstAdapterTheSystemLists) {
  ASSERT_EQ(DeviceIni(), 1);
  EXPECT_STREQ(DataChannel.szPath, "/hid/a-data");
  EXPECT_STREQ(CommandChannel.szPath, "/hid/a-command");
  EXPECT_THAT(ResetsSentOn(), ElementsAre("/hid/a-command"));
}

TEST_F(TwoAdapters, AFailedResetOfTheNamedAdapterIsTold) {
  // The adapter is found and opened here, and only the reset fails. That is why a message appears,
  // unlike for an id that is not attached.
  fake().writeOutcome = [](std::size_t, std::size_t) -> std::ptrdiff_t { return -1; };
  EXPECT_EQ(DeviceIniById("1-1.2"), 0);
  EXPECT_THAT(messages(), ElementsAre("Reset device failed."));
  EXPECT_THAT(ResetsSentOn(), ElementsAre("/hid/b-command"));
}

}  // namespace
}  // namespace quorlink::testing
