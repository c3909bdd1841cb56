/*
 * Runs the link binding against the recording fake library, whose answers the tests script one
 * character per call. A test sets its script through the fake, drives open, write, read and
 * release through the front end, then checks the results, the abort flag and what the fake
 * recorded.
 */
#include "job/link_binding.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_link_client.h"

namespace {

using varnel::FrontEnd;

class LinkBinding : public testing::Test {
 protected:
  // Both name the same library file, so what is scripted through the fake reaches the calls made
  // through the front end.
  FakeLinkClient fake{FAKE_LINK_RECORDING};
  FrontEnd frontEnd{FAKE_LINK_RECORDING};
  uint8_t packet[64] = {};
};

// The load of a failed DeviceIni stays in place and is counted, also when DeviceIni raised an
// error, until the job gives the kept loads back.
TEST_F(LinkBinding, DeviceIniReportingFailureFailsTheOpeningAndKeepsItsLoad) {
  // The first opening takes the 0 and reports failure, the second takes the x and throws, and the
  // third finds the script used up and succeeds: three calls, two kept loads.
  fake.ScriptDeviceIni("0x");
  EXPECT_EQ(varnel::OpenLink(frontEnd).result, varnel::LinkOpening::Result::kAdapterNotReady);
  EXPECT_THROW(varnel::OpenLink(frontEnd), std::runtime_error);
  EXPECT_TRUE(varnel::OpenLink(frontEnd));
  EXPECT_EQ(fake.DeviceIniCalls(), 3);
  EXPECT_EQ(frontEnd.LinkModule.loadsKept, 2);
  varnel::ReleaseLink(frontEnd);
  varnel::ReleaseKeptLoads(frontEnd);
  EXPECT_EQ(frontEnd.LinkModule.loadsKept, 0);
}

TEST_F(LinkBinding, ErrorsRaisedInsideWriteAndReadAreSwallowedAsFailures) {
  fake.ScriptWrites("x");
  fake.ScriptReads("x");
  ASSERT_TRUE(varnel::OpenLink(frontEnd));
  // The write goes first because the failing read sets AbortFlag, which would hide a write that
  // set it too.
  EXPECT_FALSE(varnel::LinkWrite(frontEnd, packet, 64));
  EXPECT_FALSE(frontEnd.AbortFlag);
  EXPECT_FALSE(varnel::LinkRead(frontEnd, packet, 64));
  EXPECT_TRUE(frontEnd.AbortFlag);
  varnel::ReleaseLink(frontEnd);
}

TEST_F(LinkBinding, ErrorRaisedByDeviceIniPassesThrough) {
  fake.ScriptDeviceIni("x");
  EXPECT_THROW(varnel::OpenLink(frontEnd), std::runtime_error);
}

TEST_F(LinkBinding, CallsGoThroughWithTheCallersBufferAndLength) {
  ASSERT_TRUE(varnel::OpenLink(frontEnd));
  for (int i = 0; i < 64; ++i) packet[i] = static_cast<uint8_t>(i);
  // Copied before the read, which is handed the same buffer and may overwrite it.
  const std::vector<uint8_t> written(packet, packet + 64);
  ASSERT_TRUE(varnel::LinkWrite(frontEnd, packet, 64));
  ASSERT_TRUE(varnel::LinkRead(frontEnd, packet, 64));
  varnel::ReleaseLink(frontEnd);

  EXPECT_EQ(fake.WriteCallData(), std::vector<std::vector<uint8_t>>{written});
  ASSERT_EQ(fake.ReadCalls(), 1);
  EXPECT_EQ(fake.ReadCallLength(0), 64);
}

}  // namespace
