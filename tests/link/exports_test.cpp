/*
 * Runs DeviceIni, WriteBuffer and ReadBuffer against the fake platform and checks the bytes sent,
 * the return values and the messages shown. A transfer is cut into packets of 64 bytes: for each
 * one a header goes out on the command channel, followed by a report on the data channel when
 * writing or a feature read when reading. ExportsTest opens the adapter first and forgets the
 * reset this sends, so the recorded writes belong to the test alone. The failure tests pick the
 * step that fails by its index, counted from 0 separately for writes and feature reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "link_test_fixture.h"
#include "quorlink.h"

namespace quorlink::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Bytes = std::vector<std::uint8_t>;

// The three headers differ only in the bytes at index 5 and 6: 0x40 0x02 for a write, 0x40 0x01
// for a read and 0x00 0x04 for a reset. Comparing all eight bytes therefore tells which command
// was sent.
const Bytes kWriteHeader64 = {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x02, 0x00};
const Bytes kReadHeader64 = {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x01, 0x00};
const Bytes kResetHeader = {0x55, 0x53, 0x42, 0x43, 0x00, 0x00, 0x04, 0x00};

// Gives each position its own value within any 256 bytes, because 13 is odd. Packets therefore
// start differently, with 1 at index 0, 65 at index 64 and 129 at index 128, and a swapped or
// repeated packet is noticed.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

// With 65-byte reports on both channels every header and every packet is one report.
class ExportsTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    AttachAdapter();
    ASSERT_EQ(DeviceIni(), 1);
    // Drops the reset that DeviceIni sent. The index passed to writeOutcome then starts at 0 with
    // the first write of the test.
    fake().writes.clear();
  }

  // The headers sent on the command channel, first 8 data bytes of each report.
  static std::vector<Bytes> Headers() {
    std::vector<Bytes> headers;
    for (const WrittenReport& report : fake().writes) {
      if (report.path == "/hid/command") {
        // Byte 0 of a report is the report id, so the header lies in bytes 1 to 8.
        headers.emplace_back(report.bytes.begin() + 1, report.bytes.begin() + 9);
      }
    }
    return headers;
  }

  // Returns the data of each report without the report id, 64 of 65 bytes. Failed attempts are
  // included, because the fake records a write whatever its outcome.
  static std::vector<Bytes> Packets() {
    std::vector<Bytes> packets;
    for (const WrittenReport& report : fake().writes) {
      if (report.path == "/hid/data")
        packets.emplace_back(report.bytes.begin() + 1, report.bytes.end());
    }
    return packets;
  }

  // Lets the writes before firstFailing succeed by reporting their full length, and fails all from
  // there on. With 2 and no reset, header and data of the first packet pass and the second header
  // fails. The index is captured by value because the lambda outlives this call.
  static void FailWritesFrom(std::size_t firstFailing) {
    fake().writeOutcome = [firstFailing](std::size_t index, std::size_t length) {
      return index >= firstFailing ? -1 : static_cast<std::ptrdiff_t>(length);
    };
  }
};

TEST_F(LinkTest, DeviceIniFindsTheAdapterAndResetsIt) {
  AttachAdapter();
  EXPECT_EQ(DeviceIni(), 1);
  ASSERT_EQ(fake().writes.size(), 1u);
  EXPECT_EQ(fake().writes[0].path, "/hid/command");
  EXPECT_EQ(Bytes(fake().writes[0].bytes.begin() + 1, fake().writes[0].bytes.begin() + 9),
            kResetHeader);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LinkTest, DeviceIniWithoutAdapterFailsSilently) {
  // One of the two collections is there, but without a command channel the adapter does not count
  // as found and no reset is tried.
  fake().interfaces = {AdapterDataInterface("/hid/data")};
  EXPECT_EQ(DeviceIni(), 0);
  EXPECT_THAT(fake().writes, IsEmpty());
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LinkTest, DeviceIniTellsAFailedReset) {
  AttachAdapter();
  fake().writeOutcome = [](std::size_t, std::size_t) -> std::ptrdiff_t { return -1; };
  EXPECT_EQ(DeviceIni(), 0);
  EXPECT_THAT(messages(), ElementsAre("Reset device failed."));
}

// What the system throws (here: out of memory) never crosses an export: the caller gets the
// export's plain failure, and the user the message a failure of that export gives.
TEST_F(LinkTest, NoExceptionLeavesAnExport) {
  AttachAdapter();
  // The second interface throws, so discovery is already past the first one when the exception
  // comes.
  fake().interfaces[1].pathQueryThrows = true;
  EXPECT_EQ(DeviceIni(), 0);
  EXPECT_THAT(messages(), IsEmpty());

  fake().interfaces[1].pathQueryThrows = false;
  ASSERT_EQ(DeviceIni(), 1);
  Bytes packet(64, 0x5A);
  fake().writeOutcome = [](std::size_t, std::size_t) -> std::ptrdiff_t { throw std::bad_alloc(); };
  EXPECT_EQ(WriteBuffer(packet.data(), 64, 0), 0);
  fake().featureRead = [](std::size_t, std::uint8_t*, std::size_t) -> bool {
    throw std::bad_alloc();
  };
  // Writes must succeed again, or the read would already fail at its header and never reach the
  // feature read that throws.
  fake().writeOutcome = nullptr;
  EXPECT_EQ(ReadBuffer(packet.data(), 64, 0), nullptr);
  EXPECT_THAT(messages(), ElementsAre("Write device failed.", "Read device failed!"));
}

struct WriteChunking {
  int length;
  std::vector<Bytes> packets;  // as the adapter receives them
};

void PrintTo(const WriteChunking& item, std::ostream* out) {
  *out << "n=" << item.length;
}

class WriteBufferChunking : public ExportsTest,
                            public ::testing::WithParamInterface<WriteChunking> {};

// Copies count bytes and fills up to fillTo with 0xFF, as the library does with a short last
// packet. Slice(kData130, 128, 2, 64) gives 2 bytes of data and 62 of filling.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count, std::size_t fillTo = 0) {
  Bytes slice(bytes.begin() + from, bytes.begin() + from + count);
  if (slice.size() < fillTo) slice.resize(fillTo, 0xFF);
  return slice;
}

TEST_P(WriteBufferChunking, SendsFullPacketsAndAShortTailFilledWithFF) {
  const WriteChunking& chunking = GetParam();
  // Never empty: an empty write still needs a buffer.
  Bytes data = Pattern(static_cast<std::size_t>(std::max(chunking.length, 1)));
  EXPECT_EQ(WriteBuffer(data.data(), chunking.length, 0), 1);
  EXPECT_EQ(Packets(), chunking.packets);
  // A short tail is announced with the same 64-byte header as a full packet. A length of 0 sends
  // neither header nor data and still succeeds.
  EXPECT_EQ(Headers(), std::vector<Bytes>(chunking.packets.size(), kWriteHeader64));
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_EQ(data, Pattern(data.size())) << "the caller's bytes are only read";
}

// Each byte of Pattern depends only on its index, so the slices also fit the shorter buffers that
// the test builds for lengths 64 and 65.
const Bytes kData130 = Pattern(130);
INSTANTIATE_TEST_SUITE_P(
    Lengths, WriteBufferChunking,
    ::testing::Values(WriteChunking{0, {}}, WriteChunking{64, {Slice(kData130, 0, 64)}},
                      WriteChunking{65, {Slice(kData130, 0, 64), Slice(kData130, 64, 1, 64)}},
                      WriteChunking{130,
                                    {Slice(kData130, 0, 64), Slice(kData130, 64, 64),
                                     Slice(kData130, 128, 2, 64)}}),
    [](const ::testing::TestParamInfo<WriteChunking>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the "n=" used
      // for printing would not do.
      return "n" + std::to_string(info.param.length);
    });

struct ReadChunking {
  int length;
  // The length divided by 64 and rounded up: 10 takes 1 read, 65 takes 2 and 65536 takes 1024.
  std::size_t reads;
};

void PrintTo(const ReadChunking& item, std::ostream* out) {
  *out << "n=" << item.length;
}

class ReadBufferChunking : public ExportsTest,
                           public ::testing::WithParamInterface<ReadChunking> {};

TEST_P(ReadBufferChunking, ReadsWholePacketsAndCopiesOnlyWhatWasAskedFor) {
  const auto [length, reads] = GetParam();
  // Packet k carries bytes (k * 64 + i) & 0xFF; byte 0 comes back spoiled, yet every read must
  // start with report id 0.
  fake().featureRead = [](std::size_t index, std::uint8_t* buffer, std::size_t size) {
    // Data start at index 1 of the report, hence the - 1: the first data byte of packet 1 is 1 *
    // 64 + 1 - 1 = 64. Position i of the caller's buffer must therefore hold i modulo 256.
    for (std::size_t i = 1; i < size; ++i)
      buffer[i] = static_cast<std::uint8_t>(index * 64 + i - 1);
    buffer[0] = 0x7E;
    return true;
  };
  // Bytes behind the requested length that must keep their value. For length 10 the packet brings
  // 64 bytes, and the 54 surplus ones must not reach the caller's buffer.
  const std::size_t guard = 16;
  Bytes buffer(static_cast<std::size_t>(length) + guard, 0xA5);

  EXPECT_EQ(ReadBuffer(buffer.data(), length, 0), buffer.data());

  EXPECT_EQ(fake().featureReads.size(), reads);
  for (const FeatureRead& read : fake().featureReads) {
    EXPECT_EQ(read.length, 65u);
    EXPECT_EQ(read.reportIdOnEntry, 0);
  }
  EXPECT_EQ(Headers(), std::vector<Bytes>(reads, kReadHeader64));
  for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
    ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i)) << "at " << i;
  }
  EXPECT_EQ(Bytes(buffer.end() - guard, buffer.end()), Bytes(guard, 0xA5));
  EXPECT_THAT(messages(), IsEmpty());
}

// 65536 is the largest length accepted; ReadLengthIsCheckedAfterTheReset shows 65537 being
// refused.
INSTANTIATE_TEST_SUITE_P(Lengths, ReadBufferChunking,
                         ::testing::Values(ReadChunking{64, 1}, ReadChunking{10, 1},
                                           ReadChunking{65, 2}, ReadChunking{65536, 1024}),
                         [](const ::testing::TestParamInfo<ReadChunking>& info) {
                           return "n" + std::to_string(info.param.length);
                         });

TEST_F(ExportsTest, ResetComesFirstWhenAsked) {
  Bytes data = Pattern(64);
  EXPECT_EQ(WriteBuffer(data.data(), 64, 1), 1);
  EXPECT_EQ(Headers(), (std::vector<Bytes>{kResetHeader, kWriteHeader64}));
  fake().writes.clear();
  // Any value other than 0 asks for the reset, not just 1.
  EXPECT_EQ(ReadBuffer(data.data(), 64, 7), data.data());
  EXPECT_EQ(Headers(), (std::vector<Bytes>{kResetHeader, kReadHeader64}));
}

TEST_F(ExportsTest, ReadLengthIsCheckedAfterTheReset) {
  for (const int length : {0, 65537, -1, -64}) {
    SCOPED_TRACE(length);
    for (const int reset : {0, 1}) {
      fake().writes.clear();
      messages().clear();
      Bytes buffer(64, 0xA5);
      EXPECT_EQ(ReadBuffer(buffer.data(), length, reset), nullptr);
      EXPECT_THAT(messages(), ElementsAre("Parameter 2 nReadLength is invalid."));
      // A requested reset has already gone out when the length is refused, but no read header
      // follows it.
      EXPECT_EQ(Headers(), reset ? std::vector<Bytes>{kResetHeader} : std::vector<Bytes>{});
      EXPECT_THAT(fake().featureReads, IsEmpty());
      EXPECT_EQ(buffer, Bytes(64, 0xA5));
    }
  }
}

struct FailureCase {
  const char* name;
  // Counts headers, data reports and a requested reset together, in the order they are sent.
  int firstFailingWrite;  // -1: writes succeed
  int firstFailingRead;   // -1: reads succeed
  bool write;             // WriteBuffer, else ReadBuffer
  int bReset;
  const char* message;
};

void PrintTo(const FailureCase& item, std::ostream* out) {
  *out << item.name;
}

class ExportFailures : public ExportsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailures, ShowTheirMessageOnceAndReturnNothing) {
  const FailureCase& failure = GetParam();
  // The negative marker must be sorted out before the cast, which would turn -1 into a huge index.
  if (failure.firstFailingWrite >= 0)
    FailWritesFrom(static_cast<std::size_t>(failure.firstFailingWrite));
  if (failure.firstFailingRead >= 0) {
    fake().featureRead = [first = static_cast<std::size_t>(failure.firstFailingRead)](
                             std::size_t index, std::uint8_t*, std::size_t) {
      return index < first;
    };
  }
  // Two packets long, so that the cases about a second packet have one to fail.
  Bytes buffer(128, 0x11);
  if (failure.write) {
    EXPECT_EQ(WriteBuffer(buffer.data(), 128, failure.bReset), 0);
  } else {
    EXPECT_EQ(ReadBuffer(buffer.data(), 128, failure.bReset), nullptr);
  }
  EXPECT_THAT(messages(), ElementsAre(failure.message));
}

// A write without reset sends header 0, data 1, header 2 and data 3, so index 2 hits the second
// packet. A read writes only headers, so there index 1 is already the second one. With a reset
// requested, index 0 is the reset itself, and its failure has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportFailures,
    ::testing::Values(FailureCase{"WriteResetFails", 0, -1, true, 1, "Device Error."},
                      FailureCase{"WriteHeaderFails", 0, -1, true, 0, "Write device failed."},
                      FailureCase{"WriteDataFails", 1, -1, true, 0, "Write device failed."},
                      FailureCase{"WriteSecondPacketFails", 2, -1, true, 0, "Write device failed."},
                      FailureCase{"ReadResetFails", 0, -1, false, 1, "Device Error."},
                      FailureCase{"ReadHeaderFails", 0, -1, false, 0, "Read device failed!"},
                      FailureCase{"ReadSecondHeaderFails", 1, -1, false, 0, "Read device failed!"},
                      FailureCase{"FeatureReadFails", -1, 0, false, 0, "Read device failed!"},
                      FailureCase{"SecondFeatureReadFails", -1, 1, false, 0,
                                  "Read device failed!"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ExportsTest, AWriteFailingMidwayKeepsWhatWasSentAndSendsNothingAgain) {
  FailWritesFrom(5);  // the third packet's header goes out, its data fail
  Bytes data = Pattern(256);
  EXPECT_EQ(WriteBuffer(data.data(), 256, 0), 0);
  EXPECT_THAT(messages(), ElementsAre("Write device failed."));
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 3u);  // the third is the failed attempt
  EXPECT_EQ(packets[0], Bytes(data.begin(), data.begin() + 64));
  EXPECT_EQ(packets[1], Bytes(data.begin() + 64, data.begin() + 128));
  // Three headers and three data reports: the failed one was not repeated and the fourth packet
  // was not begun.
  EXPECT_EQ(fake().writes.size(), 6u);
}

TEST_F(ExportsTest, AReadFailingMidwayLeavesTheRestOfTheBufferUntouched) {
  // The third read fills its buffer and then reports failure. Those bytes must not be copied out,
  // so the caller's buffer keeps 0xA5 from index 128 on.
  fake().featureRead = [](std::size_t index, std::uint8_t* buffer, std::size_t size) {
    for (std::size_t i = 1; i < size; ++i) buffer[i] = 0x5A;
    return index < 2;
  };
  Bytes buffer(256, 0xA5);
  EXPECT_EQ(ReadBuffer(buffer.data(), 256, 0), nullptr);
  EXPECT_THAT(messages(), ElementsAre("Read device failed!"));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 128), Bytes(128, 0x5A));
  EXPECT_EQ(Bytes(buffer.begin() + 128, buffer.end()), Bytes(128, 0xA5));
  EXPECT_EQ(fake().featureReads.size(), 3u);
}

TEST_F(ExportsTest, ChannelsStayOpenAfterAFailureAndTheNextCallTriesAgain) {
  FailWritesFrom(0);
  Bytes data = Pattern(64);
  EXPECT_EQ(WriteBuffer(data.data(), 64, 0), 0);
  // Without an outcome function the fake lets every write succeed again. The second call works
  // without another DeviceIni, which shows that the channels stayed open.
  fake().writeOutcome = nullptr;
  EXPECT_EQ(WriteBuffer(data.data(), 64, 0), 1);
}

// Arguments the front end never passes fail cleanly with the export's own message.
TEST_F(ExportsTest, InvalidArgumentsAreRefusedWithoutTouchingMemory) {
  EXPECT_EQ(WriteBuffer(nullptr, 64, 0), 0);
  // A null buffer is refused even for length 0, while the same length with a real buffer succeeds.
  EXPECT_EQ(WriteBuffer(nullptr, 0, 0), 0);
  Bytes data = Pattern(64);
  EXPECT_EQ(WriteBuffer(data.data(), -1, 0), 0);
  EXPECT_EQ(WriteBuffer(data.data(), -65, 0), 0);
  EXPECT_EQ(ReadBuffer(nullptr, 64, 0), nullptr);
  // One message for each of the five calls, so each refusal is told exactly once.
  EXPECT_THAT(messages(),
              ElementsAre("Write device failed.", "Write device failed.", "Write device failed.",
                          "Write device failed.", "Read device failed!"));
  EXPECT_THAT(fake().writes, IsEmpty());
  EXPECT_THAT(fake().featureReads, IsEmpty());
}

// Built on LinkTest because ExportsTest would already have opened the channels.
TEST_F(LinkTest, TransfersBeforeASuccessfulDeviceIniFailWithTheirMessage) {
  Bytes data = Pattern(64);
  EXPECT_EQ(WriteBuffer(data.data(), 64, 0), 0);
  // With closed channels even an empty write fails, although it would send nothing.
  EXPECT_EQ(WriteBuffer(data.data(), 0, 0), 0);
  EXPECT_EQ(WriteBuffer(data.data(), 64, 1), 0);
  EXPECT_EQ(ReadBuffer(data.data(), 64, 0), nullptr);
  EXPECT_EQ(ReadBuffer(data.data(), 64, 1), nullptr);
  // When a reset is asked for, it is the first step to fail, so its message replaces that of the
  // transfer.
  EXPECT_THAT(messages(), ElementsAre("Write device failed.", "Write device failed.",
                                      "Device Error.", "Read device failed!", "Device Error."));
  // Closed channels are noticed before any platform call is made.
  EXPECT_THAT(fake().calls, IsEmpty());
  EXPECT_EQ(data, Pattern(64));
}

}  // namespace
}  // namespace quorlink::testing
