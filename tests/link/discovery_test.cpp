/*
 * Feeds FindAdapter lists of fake HID interfaces and checks which of them end up in DataChannel
 * and CommandChannel, and what was opened and released on the way. The parameterized walk compares
 * the result, both records and the exact sequence of opens for each list. The single tests after
 * it pin the order of the system calls, the contents of a filled record and what a repeated
 * discovery keeps or drops. Throughout, an interface is tried for the data channel first and then
 * for the command channel, but only for a channel that is still missing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "adapter/adapter_identity.h"
#include "adapter_discovery.h"
#include "link_test_fixture.h"

namespace quorlink::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Starts from a data collection and changes only the ids and the usage, so a refusal can come from
// nothing else. Some cases pass the adapter's own ids with another usage, to get past the identity
// check and be refused by the usage.
FakeInterface Foreign(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                      std::uint16_t usage) {
  FakeInterface item = AdapterDataInterface(std::move(path));
  item.vendorId = vendorId;
  item.productId = productId;
  item.usage = usage;
  return item;
}

// Discovery pairs a data and a command collection only when their usbDevice values agree, so this
// decides which adapter a collection belongs to.
FakeInterface OnDevice(FakeInterface item, std::string usbDevice) {
  item.usbDevice = std::move(usbDevice);
  return item;
}

// Works on its own copy, so an interface shared between cases stays as it was. The parameter is a
// plain function pointer, which accepts only lambdas without captures.
FakeInterface With(FakeInterface item, void (*change)(FakeInterface&)) {
  change(item);
  return item;
}

struct WalkCase {
  const char* name;
  std::vector<FakeInterface> interfaces;
  // 1 only if both channels were found. A result of 0 may still leave one channel open, as in
  // OnlyTheDataCollection.
  int result;
  std::string dataPath;  // empty: DataChannel left closed
  std::string commandPath;
  std::vector<std::string> opens;  // every Open call, in order
};

// GoogleTest finds this function by its argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const WalkCase& walk, std::ostream* out) {
  *out << walk.name;
}

class DiscoveryWalk : public LinkTest, public ::testing::WithParamInterface<WalkCase> {};

std::vector<std::string> OpenedPaths(const FakePlatform& platform) {
  std::vector<std::string> paths;
  for (const std::string& call : platform.CallsStartingWith("Open /")) {
    // The path starts at index 5, after "Open ", and runs to the next space. In "Open /hid/data r
    // w" that space is at 14, so 14 - 5 = 9 characters are taken: "/hid/data".
    paths.push_back(call.substr(5, call.find(' ', 5) - 5));
  }
  return paths;
}

TEST_P(DiscoveryWalk, OpensTheFirstMatchOfEachChannelAndReleasesEveryRefusedAttempt) {
  const WalkCase& walk = GetParam();
  fake().interfaces = walk.interfaces;

  // The null argument means that nobody is to receive device notifications.
  EXPECT_EQ(FindAdapter(nullptr), walk.result);

  EXPECT_THAT(OpenedPaths(fake()), ElementsAreArray(walk.opens));
  // An empty path in the case means that the channel must be closed, so both directions are
  // checked.
  EXPECT_EQ(IsChannelOpen(DataChannel), !walk.dataPath.empty());
  EXPECT_EQ(IsChannelOpen(CommandChannel), !walk.commandPath.empty());
  std::vector<std::string> expectedOpen;
  if (!walk.dataPath.empty()) {
    EXPECT_STREQ(DataChannel.szPath, walk.dataPath.c_str());
    expectedOpen.push_back(walk.dataPath);
  }
  if (!walk.commandPath.empty()) {
    EXPECT_STREQ(CommandChannel.szPath, walk.commandPath.c_str());
    expectedOpen.push_back(walk.commandPath);
  }
  // OpenPaths() gives the paths in sorted order, so the expected ones, collected data first, are
  // sorted to match: "/hid/command" comes before "/hid/data".
  std::sort(expectedOpen.begin(), expectedOpen.end());
  // Only the records hold handles and preparsed data: every refused attempt gave its own back.
  EXPECT_EQ(fake().OpenPaths(), expectedOpen);
  EXPECT_EQ(fake().LivePreparsedDataCount(), expectedOpen.size());
  // The interface set is released once however the walk ends, also when a failed detail query cuts
  // it short.
  EXPECT_EQ(fake().CallsStartingWith("DestroyInterfaceSet").size(), 1u);
}

const FakeInterface kData = AdapterDataInterface("/hid/data");
const FakeInterface kCommand = AdapterCommandInterface("/hid/command");

// A path appears in the expected opens once for each channel it was tried for. In
// AThirdCollectionIsTriedForEachMissingChannel, "/hid/third" comes while both channels are missing
// and is opened twice, while "/hid/third-again" comes after the data channel was filled and is
// opened once. Once one channel is found, collections of other devices are passed over without
// being opened, so "/hid/command-2" is absent from the opens of
// TwoAdaptersInterleavedAreNeverMixed. Unlike a failed open, a failed detail query ends the whole
// walk, and the channel found before it stays open.
INSTANTIATE_TEST_SUITE_P(
    Walks, DiscoveryWalk,
    ::testing::Values(
        WalkCase{"NoInterface", {}, 0, "", "", {}},
        WalkCase{"OnlyAForeignMouse",
                 {Foreign("/hid/mouse", 0x046D, 0xC077, 2)},
                 0,
                 "",
                 "",
                 {"/hid/mouse", "/hid/mouse"}},
        WalkCase{"OnlyTheDataCollection", {kData}, 0, "/hid/data", "", {"/hid/data"}},
        WalkCase{"OnlyTheCommandCollection",
                 {kCommand},
                 0,
                 "",
                 "/hid/command",
                 {"/hid/command", "/hid/command"}},
        WalkCase{"DataThenCommand",
                 {kData, kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/data", "/hid/command"}},
        WalkCase{"CommandBeforeDataIsTakenAsCommandAtOnce",
                 {kCommand, kData},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/command", "/hid/command", "/hid/data"}},
        WalkCase{"ForeignProductAndForeignVendorAreNeverMatched",
                 {Foreign("/hid/other-product", 0x1130, 0x0203, 0),
                  Foreign("/hid/other-vendor", 0x1131, 0x0202, 3), kData, kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/other-product", "/hid/other-product", "/hid/other-vendor",
                  "/hid/other-vendor", "/hid/data", "/hid/command"}},
        WalkCase{"AThirdCollectionIsTriedForEachMissingChannel",
                 {Foreign("/hid/third", 0x1130, 0x0202, 5), kData,
                  Foreign("/hid/third-again", 0x1130, 0x0202, 5), kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/third", "/hid/third", "/hid/data", "/hid/third-again", "/hid/command"}},
        WalkCase{"WalkStopsWhenBothAreFound",
                 {kData, kCommand, AdapterDataInterface("/hid/later"),
                  With(AdapterDataInterface("/hid/broken"),
                       [](FakeInterface& item) { item.detailQueryFails = true; })},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/data", "/hid/command"}},
        WalkCase{"FailedDetailQueryEndsDiscoveryEvenIfBothFollow",
                 {kData,
                  With(AdapterDataInterface("/hid/broken"),
                       [](FakeInterface& item) { item.detailQueryFails = true; }),
                  kCommand},
                 0,
                 "/hid/data",
                 "",
                 {"/hid/data"}},
        WalkCase{"TwoAdaptersInterleavedAreNeverMixed",
                 {OnDevice(AdapterDataInterface("/hid/data-1"), "usb-1"),
                  OnDevice(AdapterDataInterface("/hid/data-2"), "usb-2"),
                  OnDevice(AdapterCommandInterface("/hid/command-2"), "usb-2"),
                  OnDevice(AdapterCommandInterface("/hid/command-1"), "usb-1")},
                 1,
                 "/hid/data-1",
                 "/hid/command-1",
                 {"/hid/data-1", "/hid/command-1"}},
        WalkCase{"TheFirstChannelFoundChoosesTheAdapter",
                 {OnDevice(AdapterCommandInterface("/hid/command-2"), "usb-2"),
                  OnDevice(AdapterDataInterface("/hid/data-1"), "usb-1"),
                  OnDevice(AdapterCommandInterface("/hid/command-1"), "usb-1"),
                  OnDevice(AdapterDataInterface("/hid/data-2"), "usb-2")},
                 1,
                 "/hid/data-2",
                 "/hid/command-2",
                 {"/hid/command-2", "/hid/command-2", "/hid/data-2"}},
        WalkCase{"AdapterUsagesOnAnotherUsagePageAreNoMatch",
                 {With(AdapterDataInterface("/hid/vendor-page-0"),
                       [](FakeInterface& item) { item.usagePage = 0xFF00; }),
                  With(AdapterCommandInterface("/hid/consumer-page-3"),
                       [](FakeInterface& item) { item.usagePage = 0x0C; }),
                  kData, kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/vendor-page-0", "/hid/vendor-page-0", "/hid/consumer-page-3",
                  "/hid/consumer-page-3", "/hid/data", "/hid/command"}},
        WalkCase{"FailuresOfTheSystemCallsCountAsNoMatch",
                 {With(AdapterDataInterface("/hid/no-open"),
                       [](FakeInterface& item) { item.openFails = true; }),
                  With(AdapterDataInterface("/hid/no-attributes"),
                       [](FakeInterface& item) { item.attributesFail = true; }),
                  With(AdapterDataInterface("/hid/no-preparsed"),
                       [](FakeInterface& item) { item.preparsedDataFails = true; }),
                  With(AdapterDataInterface("/hid/caps-failed"),
                       [](FakeInterface& item) { item.capsStatus = 0xC0110001; }),
                  kData, kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/no-open", "/hid/no-open", "/hid/no-attributes", "/hid/no-attributes",
                  "/hid/no-preparsed", "/hid/no-preparsed", "/hid/caps-failed", "/hid/caps-failed",
                  "/hid/data", "/hid/command"}},
        WalkCase{"OutputReportsTooShortForDataAreRefused",
                 {With(AdapterDataInterface("/hid/one-byte"),
                       [](FakeInterface& item) { item.outputReportByteLength = 1; }),
                  With(AdapterCommandInterface("/hid/no-output"),
                       [](FakeInterface& item) { item.outputReportByteLength = 0; }),
                  kData, kCommand},
                 1,
                 "/hid/data",
                 "/hid/command",
                 {"/hid/one-byte", "/hid/one-byte", "/hid/no-output", "/hid/no-output", "/hid/data",
                  "/hid/command"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST_F(LinkTest, NoInterfaceSetMeansNoAdapter) {
  fake().interfaceSetUnavailable = true;
  EXPECT_EQ(FindAdapter(nullptr), 0);
  // Without a set there is nothing to enumerate, so the walk must not even ask for the first
  // interface.
  EXPECT_THAT(fake().CallsStartingWith("EnumerateInterface"), IsEmpty());
}

TEST_F(LinkTest, RefusedAttemptsReleaseWhatTheyAcquiredInOrder) {
  // The first interface fails on its product id. The second passes the identity check and fails
  // only on its usage, so its preparsed data have been acquired by then and must be freed as well.
  fake().interfaces = {Foreign("/hid/other-product", 0x1130, 0x0203, 0),
                       Foreign("/hid/keyboard", 0x1130, 0x0202, 6)};
  // The result does not matter here, only the recorded calls. Each interface is opened twice, once
  // per missing channel, and each attempt closes the handle before it frees the preparsed data.
  // With two interfaces, the request for index 2 is the one that finds the end of the list.
  FindAdapter(nullptr);
  // Identity comes first: a foreign product is closed before its descriptor is looked at.
  EXPECT_THAT(
      fake().calls,
      ElementsAre("RegisterInterfaceClassNotification", "OpenInterfaceSet", "EnumerateInterface 0",
                  "GetInterfacePath 0", "Open /hid/other-product r w",
                  "GetAttributes /hid/other-product", "Close /hid/other-product",
                  "Open /hid/other-product r w", "GetAttributes /hid/other-product",
                  "Close /hid/other-product", "EnumerateInterface 1", "GetInterfacePath 1",
                  "Open /hid/keyboard r w", "GetAttributes /hid/keyboard",
                  "GetPreparsedData /hid/keyboard", "GetCaps /hid/keyboard", "Close /hid/keyboard",
                  "FreePreparsedData /hid/keyboard", "Open /hid/keyboard r w",
                  "GetAttributes /hid/keyboard", "GetPreparsedData /hid/keyboard",
                  "GetCaps /hid/keyboard", "Close /hid/keyboard", "FreePreparsedData /hid/keyboard",
                  "EnumerateInterface 2", "DestroyInterfaceSet"));
}

TEST_F(LinkTest, AnOpenedChannelRecordsWhatItWasOpenedWith) {
  // The data channel gets reports of 65 bytes and the command channel reports of 9, the two
  // lengths compared further down.
  AttachAdapter(65, 9);
  ASSERT_EQ(FindAdapter(nullptr), 1);

  for (HidChannel* channel : {&DataChannel, &CommandChannel}) {
    EXPECT_EQ(channel->bRead, 1);
    EXPECT_EQ(channel->bWrite, 1);
    EXPECT_EQ(channel->bOverlapped, 0);
    EXPECT_EQ(channel->bExclusive, 0);
    EXPECT_EQ(channel->hidAttrs.vendorId, adapter::kVendorId);
    EXPECT_EQ(channel->hidAttrs.productId, adapter::kProductId);
    EXPECT_EQ(channel->hidCaps.usagePage, adapter::kUsagePage);
    EXPECT_NE(channel->pPreparsed, nullptr);
    // No recipient, yet the registration was asked for and its answer kept.
    EXPECT_EQ(channel->bNotifyRegistered, 1);
    // The fake derives the notification handle from the device handle, so equality shows that the
    // channel registered its own device and not the other channel's.
    EXPECT_EQ(channel->hNotify, FakePlatform::NotificationFor(channel->hDevice));
  }
  EXPECT_EQ(DataChannel.hidCaps.usage, adapter::kDataUsage);
  EXPECT_EQ(CommandChannel.hidCaps.usage, adapter::kCommandUsage);
  // One block of zeros serves both comparisons; for the command channel only its first 9 bytes are
  // used.
  const std::vector<std::uint8_t> zeros(65, 0);
  EXPECT_EQ(std::memcmp(DataChannel.pOutReport, zeros.data(), 65), 0);
  EXPECT_EQ(std::memcmp(CommandChannel.pOutReport, zeros.data(), 9), 0);
  // The report buffer is prepared before the handle is registered for notifications.
  const auto& calls = fake().calls;
  const auto caps = std::find(calls.begin(), calls.end(), "GetCaps /hid/data");
  // The entry right after GetCaps must be the registration, with no other platform call in
  // between. The search cannot come up empty, because the asserted success above required the
  // capabilities of "/hid/data".
  EXPECT_EQ(*(caps + 1), "RegisterHandleNotification /hid/data");
}

TEST_F(LinkTest, ARefusedHandleRegistrationStillCountsAsRequested) {
  AttachAdapter();
  // A refused registration does not make discovery fail. bNotifyRegistered says only that the
  // registration was requested, so hNotify is the field that tells whether there is one.
  fake().handleNotificationRefused = true;
  ASSERT_EQ(FindAdapter(nullptr), 1);
  for (const HidChannel* channel : {&DataChannel, &CommandChannel}) {
    EXPECT_EQ(channel->hNotify, nullptr);
    EXPECT_EQ(channel->bNotifyRegistered, 1);
  }
}

TEST_F(LinkTest, ARecipientIsPassedToBothRegistrations) {
  AttachAdapter();
  // Only the address is used, as a recipient that is not null. The fake then adds "recipient" to
  // the recorded call, which is missing when null is passed.
  int window = 0;
  ASSERT_EQ(FindAdapter(&window), 1);
  EXPECT_EQ(fake().calls.front(), "RegisterInterfaceClassNotification recipient");
}

TEST_F(LinkTest, RepeatedDiscoveryReopensIntoTheSameRecordsWithoutLeaking) {
  AttachAdapter();
  // Each round must release what the round before opened. Without that, the second round would
  // already count four handles instead of two, and the assertions stop at the first round that
  // goes wrong.
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(FindAdapter(nullptr), 1);
    ASSERT_EQ(fake().OpenHandleCount(), 2u);
    ASSERT_EQ(fake().LivePreparsedDataCount(), 2u);
  }
  EXPECT_STREQ(DataChannel.szPath, "/hid/data");
  EXPECT_STREQ(CommandChannel.szPath, "/hid/command");
}

TEST_F(LinkTest, DiscoveryWithoutAdapterDropsWhatAnEarlierOneOpened) {
  AttachAdapter();
  ASSERT_EQ(FindAdapter(nullptr), 1);
  // Takes the adapter away while both channels are open. The next discovery finds nothing to put
  // in their place, yet must close them and reset the notification fields, so that no later
  // transfer uses an old handle.
  fake().interfaces.clear();

  EXPECT_EQ(FindAdapter(nullptr), 0);
  EXPECT_EQ(fake().OpenHandleCount(), 0u);
  for (const HidChannel* channel : {&DataChannel, &CommandChannel}) {
    EXPECT_FALSE(IsChannelOpen(*channel));
    EXPECT_EQ(channel->hNotify, nullptr);
    EXPECT_EQ(channel->bNotifyRegistered, 0);
  }
}

}  // namespace
}  // namespace quorlink::testing
