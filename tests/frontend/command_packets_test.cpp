/*
 * Checks the packets that the command functions hand to the link library, by comparing them byte
 * for byte with what a recording fake received. Each test starts with the streams created and the
 * link open, calls the functions, then looks at the recorded writes and at how far the packet
 * being built is filled. The first group of cases pins byte order, filling and flushing. The
 * second scripts failing writes and pins the retries, the pumping between them and the abort flag
 * that holds back later commands.
 */
#include "job/command_packets.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "fake_link_client.h"
#include "job/link_binding.h"
#include "packet_bytes.h"
#include "recording_view.h"

namespace {

using varnel::FrontEnd;
using varnel::JobView;
using Packets = std::vector<std::vector<uint8_t>>;

class CommandPackets : public testing::Test {
 protected:
  void SetUp() override {
    frontEnd.CreateStreams();
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so
    // ReleaseLink is also called after an open that failed.
    ASSERT_TRUE(varnel::OpenLink(frontEnd));
  }
  void TearDown() override { varnel::ReleaseLink(frontEnd); }

  // Declared ahead of frontEnd, so it is constructed before it and destroyed after it.
  FakeLinkClient fake{FAKE_LINK_RECORDING};
  FrontEnd frontEnd{FAKE_LINK_RECORDING};
  RecordingView view;
};

struct PacketCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
  // as the raw bytes of the struct.
  friend void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(FrontEnd&, JobView&)> build;
  Packets sent;
  // Position of the packet stream once build has run: 0 when no packet is open, 8 when a header
  // was left in it.
  int64_t fillAfter;
};

class CommandPacketCases : public CommandPackets, public testing::WithParamInterface<PacketCase> {};

TEST_P(CommandPacketCases, SendExactlyTheseBytes) {
  GetParam().build(frontEnd, view);
  // Compares whole lists, so a missing, extra or reordered packet fails as well as a wrong byte.
  EXPECT_EQ(fake.SentPackets(), GetParam().sent);
  EXPECT_EQ(frontEnd.PacketStream().Position(), GetParam().fillAfter);
}

std::vector<uint8_t> Counting64() {
  std::vector<uint8_t> bytes(64);
  // Bytes 0 to 63 are all different, so a shifted, swapped or lost byte shows up.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Packets, CommandPacketCases,
    testing::Values(
        PacketCase{"command_word_most_significant_byte_first",
                   [](FrontEnd& f, JobView& v) {
                     varnel::PutWordBE(f, v, varnel::Command3Word(32));
                     varnel::FlushPacket(f, v);
                   },
                   {FilledPacket({0x30, 0x20, 0x00, 0x00})},
                   0},
        PacketCase{"count_word_least_significant_byte_first",
                   [](FrontEnd& f, JobView& v) {
                     // 24 is 0x18, and it lands in the first byte because the low byte goes first.
                     varnel::PutWordLE(f, v, 24);
                     varnel::FlushPacket(f, v);
                   },
                   {FilledPacket({0x18, 0x00, 0x00, 0x00})},
                   0},
        PacketCase{"flush_of_an_empty_packet_sends_nothing",
                   [](FrontEnd& f, JobView& v) { varnel::FlushPacket(f, v); },
                   {},
                   0},
        PacketCase{"flush_after_eight_bytes_fills_56",
                   [](FrontEnd& f, JobView& v) {
                     // The two byte orders share one packet: the first word keeps its written
                     // order, 1 2 3 4, and the second is reversed to 8 7 6 5.
                     varnel::PutWordBE(f, v, 0x01020304);
                     varnel::PutWordLE(f, v, 0x05060708);
                     varnel::FlushPacket(f, v);
                   },
                   {FilledPacket({1, 2, 3, 4, 8, 7, 6, 5})},
                   0},
        PacketCase{"sixty_four_bytes_go_out_at_once",
                   [](FrontEnd& f, JobView& v) {
                     const auto bytes = Counting64();
                     // No flush follows: the 64th byte completes the packet, which sends it and
                     // takes the position back to 0.
                     varnel::AppendToPacket(f, v, bytes.data(), 64);
                   },
                   {Counting64()},
                   0},
        PacketCase{"read_command",
                   [](FrontEnd& f, JobView& v) { varnel::SendReadCommand(f, v, 0, 25); },
                   {FilledPacket({0, 0, 0, 0, 0x18, 0, 0, 0})},
                   0},
        PacketCase{"read_command_address_shifted_by_three",
                   [](FrontEnd& f, JobView& v) { varnel::SendReadCommand(f, v, 2, 1); },
                   {FilledPacket({0, 0, 0, 0x10, 0, 0, 0, 0})},
                   0},
        PacketCase{"program_header_of_zero_words",
                   [](FrontEnd& f, JobView& v) {
                     // Zero words minus one wraps round to 0xFFFFFFFF, hence the four 0xFF bytes
                     // of the count.
                     varnel::SendProgramHeader(f, v, 0, 0);
                     varnel::FlushPacket(f, v);
                   },
                   {FilledPacket({0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
                   0},
        PacketCase{"program_header_stays_open",
                   [](FrontEnd& f, JobView& v) { varnel::SendProgramHeader(f, v, 0, 25); },
                   {},
                   8},
        PacketCase{"command_starts_over_a_partly_filled_packet",
                   [](FrontEnd& f, JobView& v) {
                     // These four bytes are dropped: the command word has to start at byte 0 of
                     // its packet, so no 0xAA may appear in what is sent.
                     varnel::PutWordLE(f, v, 0xAAAAAAAA);
                     varnel::SendCommandWord(f, v, varnel::kFinishWord);
                   },
                   {FilledPacket({0x80, 0, 0, 0})},
                   0}),
    [](const testing::TestParamInfo<PacketCase>& info) { return info.param.name; });

TEST_F(CommandPackets, NothingIsSentWhileAbortFlagIsSet) {
  frontEnd.AbortFlag = true;
  varnel::SendCommandWord(frontEnd, view, varnel::kCommand2Word);
  EXPECT_EQ(fake.WriteCalls(), 0);
  // The command word must not stay behind in the stream either.
  EXPECT_EQ(frontEnd.PacketStream().Position(), 0);
}

struct RetryCase {
  const char* name;
  friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
  // One character for each write attempt: '0' fails, '1' goes through, 'x' raises an error.
  const char* writeScript;
  int attempts;
  bool givenUp;
};

class SendAttempts : public CommandPackets, public testing::WithParamInterface<RetryCase> {};

// The same 64 bytes are handed over on every attempt, with the message pump run in between; after
// the last failed attempt the packet is given up and AbortFlag stops what follows.
TEST_P(SendAttempts, AreRepeatedWithPumpingAndBounded) {
  const RetryCase& c = GetParam();
  fake.ScriptWrites(c.writeScript);
  std::vector<int> writeCallsAtPump;
  // Notes how many writes had been made each time the pump ran, which shows where the pumping
  // falls between attempts.
  view.onPump = [&] { writeCallsAtPump.push_back(fake.WriteCalls()); };

  varnel::SendCommandWord(frontEnd, view, varnel::kCommand2Word);

  const auto packet = FilledPacket({0x20, 0, 0, 0});
  EXPECT_EQ(fake.WriteCallData(), Packets(static_cast<size_t>(c.attempts), packet));
  std::vector<int> expectedPumps;
  // The pump runs after every attempt but the last: three attempts give {1, 2}, whether the third
  // goes through or is given up.
  for (int attempt = 1; attempt < c.attempts; ++attempt) expectedPumps.push_back(attempt);
  EXPECT_EQ(writeCallsAtPump, expectedPumps);
  EXPECT_EQ(frontEnd.AbortFlag, c.givenUp);
  EXPECT_EQ(frontEnd.PacketStream().Position(), 0);

  varnel::SendCommandWord(frontEnd, view, varnel::kFinishWord);
  // After "001" the next command makes a fourth write; after "000" the abort flag holds it back
  // and the count stays at 3.
  EXPECT_EQ(fake.WriteCalls(), c.attempts + (c.givenUp ? 0 : 1));
}

// An error raised by the library counts as a failed attempt just like a '0', so "x1" needs two
// attempts.
INSTANTIATE_TEST_SUITE_P(Scripts, SendAttempts,
                         testing::Values(RetryCase{"first_attempt", "1", 1, false},
                                         RetryCase{"third_attempt", "001", 3, false},
                                         RetryCase{"raising_then_going_through", "x1", 2, false},
                                         RetryCase{"given_up_after_three", "000", 3, true}),
                         [](const testing::TestParamInfo<RetryCase>& info) {
                           return info.param.name;
                         });

}  // namespace
