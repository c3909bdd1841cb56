#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "hid_channel.h"
#include "user_message.h"

namespace quorlink::testing {

// Every link test starts with closed channels, an empty fake system and captured messages, and
// ends by checking that nothing the library acquired outlives its channels.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllChannels();
    fake().Reset();
    messages().clear();
    SetUserMessageSink([](const char* text) { messages().emplace_back(text); });
  }

  void TearDown() override {
    ReleaseAllChannels();
    EXPECT_EQ(fake().OpenHandleCount(), 0u) << "a handle outlived its channel";
    EXPECT_EQ(fake().LivePreparsedDataCount(), 0u) << "preparsed data outlived its channel";
    SetUserMessageSink(nullptr);
  }

  static FakePlatform& fake() { return TheFakePlatform(); }
  static std::vector<std::string>& messages() {
    static std::vector<std::string> shown;
    return shown;
  }

  // The adapter's two collections with the given output report lengths.
  static void AttachAdapter(std::uint16_t dataReportLength = 65,
                            std::uint16_t commandReportLength = 65) {
    FakeInterface data = AdapterDataInterface("/hid/data");
    data.outputReportByteLength = dataReportLength;
    FakeInterface command = AdapterCommandInterface("/hid/command");
    command.outputReportByteLength = commandReportLength;
    fake().interfaces = {data, command};
  }
};

}  // namespace quorlink::testing
