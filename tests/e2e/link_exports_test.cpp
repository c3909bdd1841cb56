#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid_platform.h"
#include "quorlink.h"
#include "user_message.h"
#include "virtual_bus.h"
#include "virtual_bus_setup.h"

// The link library core linked in-process with the virtual adapter: the exports as the front
// end calls them, on collections of several report lengths.
namespace {

sim::VirtualBus& Bus() {
  static sim::VirtualBus* const bus = new sim::VirtualBus();
  return *bus;
}

std::vector<std::string> g_messages;

class LinkExports : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    quorlink::SetUserMessageSink([](const char* text) { g_messages.emplace_back(text); });
  }
  void TearDown() override { quorlink::SetUserMessageSink(nullptr); }
};

std::vector<unsigned char> Packet(std::vector<unsigned char> head) {
  head.resize(64, 0xFF);
  return head;
}

TEST_F(LinkExports, WriteAndReadBackOnEveryReportLength) {
  for (const uint16_t length : {65, 64, 33, 9, 2}) {
    SCOPED_TRACE(length);
    sim::VirtualBusSetup setup;
    setup.adapters[0].commandReportLength = setup.adapters[0].dataReportLength = length;
    Bus().Configure(setup);

    ASSERT_EQ(DeviceIni(), 1);
    // Program 130 bytes (33 words): one header packet, then the image as one buffer whose tail
    // the library fills with FF.
    std::vector<unsigned char> header = Packet({0x10, 0, 0, 0, 32, 0, 0, 0});
    std::vector<unsigned char> image(130);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i + length);
    ASSERT_EQ(WriteBuffer(header.data(), 64, 0), 1);
    ASSERT_EQ(WriteBuffer(image.data(), static_cast<int>(image.size()), 0), 1);

    std::vector<unsigned char> read = Packet({0x00, 0, 0, 0, 32, 0, 0, 0});
    ASSERT_EQ(WriteBuffer(read.data(), 64, 0), 1);
    std::vector<unsigned char> back(130, 0xEE);
    ASSERT_EQ(ReadBuffer(back.data(), 130, 0), back.data());
    EXPECT_EQ(back, image);
    EXPECT_TRUE(Bus().Adapter().Log().Empty()) << Bus().Adapter().Log().Text();
    EXPECT_TRUE(g_messages.empty());
  }
}

TEST_F(LinkExports, FailuresReachTheCallerWithTheirMessages) {
  Bus().Configure({});
  ASSERT_EQ(DeviceIni(), 1);
  std::vector<unsigned char> buffer(64, 0);
  // Nothing was asked for: the adapter cannot answer, the library must not hand on stale bytes.
  EXPECT_EQ(ReadBuffer(buffer.data(), 64, 0), nullptr);
  EXPECT_FALSE(Bus().Adapter().Log().Empty());

  Bus().Adapter().Unplug();
  std::vector<unsigned char> packet = Packet({0x80, 0, 0, 0});
  EXPECT_EQ(WriteBuffer(packet.data(), 64, 0), 0);
  EXPECT_EQ(DeviceIni(), 0);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"Read device failed!", "Write device failed."}));
}

TEST_F(LinkExports, DeviceIniFindsNothingWhenTheListingFails) {
  sim::VirtualBusSetup setup;
  setup.failedDiscoveries = {1};
  Bus().Configure(setup);
  EXPECT_EQ(DeviceIni(), 0);
  EXPECT_EQ(DeviceIni(), 1);
  EXPECT_TRUE(g_messages.empty());
}

// Several adapters on one bus, each on its own port with its own chip and its own faults: a job
// on one reaches that chip alone.
TEST_F(LinkExports, EachOfSeveralAdaptersIsOpenedByItsIdAndHasItsOwnChip) {
  std::string error;
  const auto setup = sim::ParseVirtualBusSetup("adapters=3,flip@2=4:0x80,report-length=33", error);
  ASSERT_TRUE(setup) << error;
  Bus().Configure(*setup);

  char ids[64];
  ASSERT_EQ(ListAdapterIds(ids, sizeof(ids)), 31);
  EXPECT_EQ(std::string(ids, 31), std::string("virtual-1\0virtual-2\0virtual-3\0", 31));

  const std::vector<unsigned char> program = Packet({0x10, 0, 0, 0, 15, 0, 0, 0});
  const std::vector<unsigned char> read = Packet({0x00, 0, 0, 0, 15, 0, 0, 0});
  for (unsigned char adapter = 1; adapter <= 3; ++adapter) {
    SCOPED_TRACE(adapter);
    const std::string id = "virtual-" + std::to_string(adapter);
    ASSERT_EQ(DeviceIniById(id.c_str()), 1);
    std::vector<unsigned char> image(64, adapter);
    std::vector<unsigned char> back(64, 0xEE);
    ASSERT_EQ(WriteBuffer(const_cast<unsigned char*>(program.data()), 64, 0), 1);
    ASSERT_EQ(WriteBuffer(image.data(), 64, 0), 1);
    ASSERT_EQ(WriteBuffer(const_cast<unsigned char*>(read.data()), 64, 0), 1);
    ASSERT_EQ(ReadBuffer(back.data(), 64, 0), back.data());
    if (adapter == 2) image[4] ^= 0x80;  // the flipped cell of adapter 2
    EXPECT_EQ(back, image);
  }
  for (std::size_t index = 0; index < 3; ++index) {
    const auto memory = Bus().Adapter(index).Memory().Bytes();
    EXPECT_EQ(memory[0], index + 1);
    EXPECT_EQ(memory[64], 0xFF) << "nothing beyond the adapter's own image";
    EXPECT_TRUE(Bus().Adapter(index).Log().Empty()) << Bus().Adapter(index).Log().Text();
  }
  EXPECT_TRUE(g_messages.empty());
}

}  // namespace

namespace quorlink {
HidPlatform& ActivePlatform() {
  return Bus().Platform();
}
}  // namespace quorlink

// A failed DeviceIni or DeviceIniById tells why, so that a caller can tell a refused reset and an
// adapter it may not open from no adapter at all; a foreign device that cannot be opened is no
// reason of the adapter's.
TEST_F(LinkExports, DeviceIniFailureTellsWhyTheAdapterIsNotReady) {
  struct Case {
    const char* setup;
    int failure;
  };
  const Case cases[] = {
      {"", QUORLINK_INI_SUCCEEDED},
      {"foreign-devices", QUORLINK_INI_SUCCEEDED},
      {"no-adapter,foreign-devices", QUORLINK_INI_NO_ADAPTER},
      {"fail-discovery=1", QUORLINK_INI_NO_ADAPTER},
      {"unopenable", QUORLINK_INI_ADAPTER_NOT_OPENED},
      {"refuse-reset=1", QUORLINK_INI_RESET_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    for (const bool byId : {false, true}) {
      std::string error;
      const auto setup = sim::ParseVirtualBusSetup(c.setup, error);
      ASSERT_TRUE(setup) << error;
      Bus().Configure(*setup);
      const int opened = byId ? DeviceIniById("virtual-1") : DeviceIni();
      EXPECT_EQ(opened, c.failure == QUORLINK_INI_SUCCEEDED ? 1 : 0);
      EXPECT_EQ(DeviceIniFailure(), c.failure);
    }
  }
  Bus().Configure(sim::VirtualBusSetup{});
  ASSERT_EQ(DeviceIniById("virtual-9"), 0);
  EXPECT_EQ(DeviceIniFailure(), QUORLINK_INI_NO_ADAPTER);
}
