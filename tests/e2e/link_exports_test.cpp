#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid_platform.h"
#include "quorlink.h"
#include "user_message.h"
#include "virtual_bus.h"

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

}  // namespace

namespace quorlink {
HidPlatform& ActivePlatform() {
  return Bus().Platform();
}
}  // namespace quorlink
