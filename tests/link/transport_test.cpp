/*
 * Runs packet reads, packet writes and resets against the fake platform and checks the reports
 * that reach it. Tests first attach the fake collections and call FindAdapter, which opens the
 * channels, and then look at what the fake recorded. Commands go out as an eight-byte header on
 * the command collection; written data follows on the data collection, while read data comes back
 * in a feature report. Both are cut into whole reports, so the split tests run over many pairs of
 * report length and packet size. Fault tests script the fake to fail at a chosen point and check
 * that the transfer stops there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "adapter_discovery.h"
#include "link_test_fixture.h"
#include "report_transport.h"

namespace quorlink::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Bytes = std::vector<std::uint8_t>;

// Gives 3, 10, 17 and so on. As 7 is odd, 256 bytes in a row are all different, so a lost,
// repeated or swapped piece shows up in the comparison.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// Keeps the order of writing. Writes that the fake reported as failed are included as well, since
// it stores them before deciding the outcome.
std::vector<Bytes> ReportsOn(const FakePlatform& platform, const std::string& path) {
  std::vector<Bytes> reports;
  for (const WrittenReport& report : platform.writes) {
    if (report.path == path) reports.push_back(report.bytes);
  }
  return reports;
}

// Checks that `reports` are whole reports of `length` bytes with report id 0 whose data bytes
// are `payload` followed by zeros up to the end of the last report.
void ExpectReportsCarry(const std::vector<Bytes>& reports, std::size_t length,
                        const Bytes& payload) {
  // One byte of a report is its id. With 65-byte reports, 300 bytes of payload need (300 + 63) /
  // 64 = 5 reports, which carry 320 bytes, the last 20 of them zero. An empty payload needs no
  // report at all.
  const std::size_t perReport = length - 1;
  ASSERT_EQ(reports.size(), (payload.size() + perReport - 1) / perReport);
  Bytes carried;
  for (const Bytes& report : reports) {
    ASSERT_EQ(report.size(), length);
    EXPECT_EQ(report[0], 0);
    carried.insert(carried.end(), report.begin() + 1, report.end());
  }
  Bytes expected = payload;
  expected.resize(reports.size() * perReport, 0);
  EXPECT_EQ(carried, expected);
}

Bytes Header(std::uint8_t lengthHigh, std::uint8_t lengthLow, std::uint8_t command) {
  return {0x55, 0x53, 0x42, 0x43, lengthHigh, lengthLow, command, 0};
}

struct SplitCase {
  std::uint16_t reportLength;
  std::int32_t size;
};

void PrintTo(const SplitCase& split, std::ostream* out) {
  *out << "L=" << split.reportLength << " n=" << split.size;
}

class ReportSplitting : public LinkTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ReportSplitting, WritePacketAnnouncesTheLowLengthByteThenSendsTheDataInWholeReports) {
  const auto [length, size] = GetParam();
  AttachAdapter(length, length);
  ASSERT_EQ(FindAdapter(nullptr), 1);
  const Bytes data = Pattern(static_cast<std::size_t>(size));

  // 0xFFFF is the first size refused, and it must be refused before the header goes out, or the
  // adapter would wait for data that never comes. 0xFFFE still passes.
  if (size >= 0xFFFF) {
    EXPECT_EQ(WritePacket(data.data(), size), 0);
    EXPECT_THAT(fake().writes, IsEmpty());
    return;
  }
  EXPECT_NE(WritePacket(data.data(), size), 0);
  ExpectReportsCarry(ReportsOn(fake(), "/hid/command"), length,
                     Header(0, static_cast<std::uint8_t>(size & 0xFF), 2));
  ExpectReportsCarry(ReportsOn(fake(), "/hid/data"), length, data);
  // Header first, data after.
  EXPECT_EQ(fake().writes.front().path, "/hid/command");
}

TEST_P(ReportSplitting, ReadPacketAnnouncesTheFullLengthThenReadsOneFeatureReport) {
  const auto [length, size] = GetParam();
  AttachAdapter(length, length);
  ASSERT_EQ(FindAdapter(nullptr), 1);
  // The extra byte is for the report id in front of the data, in line with the feature read of
  // size + 1 checked below.
  Bytes buffer(static_cast<std::size_t>(size) + 1, 0);

  if (size >= 0xFFFF) {
    EXPECT_EQ(ReadPacket(buffer.data(), size), 0);
    EXPECT_THAT(fake().writes, IsEmpty());
    EXPECT_THAT(fake().featureReads, IsEmpty());
    return;
  }
  EXPECT_NE(ReadPacket(buffer.data(), size), 0);
  ExpectReportsCarry(
      ReportsOn(fake(), "/hid/command"), length,
      Header(static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size & 0xFF), 1));
  EXPECT_THAT(ReportsOn(fake(), "/hid/data"), IsEmpty());
  // Output reports limit the header only: with 5-byte reports, a 300-byte packet takes two header
  // writes but still a single feature read of 301 bytes. A size of 0 also makes a read, of one
  // byte.
  ASSERT_EQ(fake().featureReads.size(), 1u);
  EXPECT_EQ(fake().featureReads[0].path, "/hid/data");
  EXPECT_EQ(fake().featureReads[0].length, static_cast<std::size_t>(size) + 1);
  EXPECT_EQ(fake().featureReads[0].reportIdOnEntry, 0);
}

std::vector<SplitCase> SplitCases() {
  std::vector<SplitCase> cases;
  for (const std::uint16_t length : {65, 64, 33, 9, 5}) {
    // L - 1 and L coincide with 64 or 8 for some lengths: each size once.
    const std::set<std::int32_t> sizes = {0, length - 1, length, 8, 64, 256, 300, 0xFFFE, 0xFFFF};
    // The set matters for the names too: a size listed twice would give two tests the same name,
    // which GoogleTest rejects.
    for (const std::int32_t size : sizes) cases.push_back({length, size});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReportSplitting, ::testing::ValuesIn(SplitCases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                           return "L" + std::to_string(info.param.reportLength) + "_n" +
                                  std::to_string(info.param.size);
                         });

// A read header carries both length bytes, so 0xFFFE becomes FF FE. A write header carries the low
// one alone: 300 is 0x012C and is announced as 00 2C, and 256 as 00 00.
TEST_F(LinkTest, HeadersCarryTheirLengthsAsTheAdapterExpects) {
  struct {
    CommandHeader header;
    Bytes bytes;
  } const cases[] = {
      {MakeReadHeader(64), {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x01, 0x00}},
      {MakeWriteHeader(64), {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x02, 0x00}},
      {MakeResetHeader(), {0x55, 0x53, 0x42, 0x43, 0x00, 0x00, 0x04, 0x00}},
      {MakeReadHeader(0xFFFE), {0x55, 0x53, 0x42, 0x43, 0xFF, 0xFE, 0x01, 0x00}},
      {MakeWriteHeader(0xFFFE), {0x55, 0x53, 0x42, 0x43, 0x00, 0xFE, 0x02, 0x00}},
      {MakeWriteHeader(256), {0x55, 0x53, 0x42, 0x43, 0x00, 0x00, 0x02, 0x00}},
      {MakeWriteHeader(300), {0x55, 0x53, 0x42, 0x43, 0x00, 0x2C, 0x02, 0x00}},
  };
  for (const auto& [header, bytes] : cases) {
    EXPECT_EQ(Bytes(header.begin(), header.end()), bytes);
  }
}

TEST_F(LinkTest, ResetIsAHeaderAloneOnTheCommandChannel) {
  // The two lengths differ so that the test notices if the header were split by the data channel's
  // report length; it would then fit in one report.
  AttachAdapter(65, 5);
  ASSERT_EQ(FindAdapter(nullptr), 1);
  EXPECT_NE(SendResetCommand(), 0);
  // Four header bytes per 5-byte report.
  EXPECT_THAT(
      fake().writes,
      ElementsAre(::testing::Field(&WrittenReport::bytes, ElementsAre(0, 0x55, 0x53, 0x42, 0x43)),
                  ::testing::Field(&WrittenReport::bytes, ElementsAre(0, 0, 0, 4, 0))));
  EXPECT_THAT(ReportsOn(fake(), "/hid/data"), IsEmpty());
  EXPECT_THAT(fake().featureReads, IsEmpty());
}

// `writesMade` includes the failing write itself, because the fake records a write before it asks
// for the outcome.
struct WriteFault {
  const char* name;
  std::size_t failingWrite;  // 0: the header, 1.. data reports (L = 33: 64 bytes in 2)
  bool shortInsteadOfFailed;
  std::size_t writesMade;
};

void PrintTo(const WriteFault& fault, std::ostream* out) {
  *out << fault.name;
}

class WriteFaults : public LinkTest, public ::testing::WithParamInterface<WriteFault> {};

// A write that fails or moves less than a whole report ends the run there: nothing after it is
// sent and nothing is retried.
TEST_P(WriteFaults, EndTheTransferAtOnce) {
  const WriteFault& fault = GetParam();
  // The 65-byte command report holds the whole header, so write 0 is the header and writes 1 and 2
  // carry 32 data bytes each.
  AttachAdapter(33, 65);
  ASSERT_EQ(FindAdapter(nullptr), 1);
  fake().writeOutcome = [&](std::size_t index, std::size_t length) -> std::ptrdiff_t {
    if (index != fault.failingWrite) return static_cast<std::ptrdiff_t>(length);
    // A short write moves 32 of 33 bytes: a positive result, so checking for negative values alone
    // would miss it.
    return fault.shortInsteadOfFailed ? static_cast<std::ptrdiff_t>(length) - 1 : -1;
  };
  const Bytes data = Pattern(64);
  EXPECT_EQ(WritePacket(data.data(), 64), 0);
  EXPECT_EQ(fake().writes.size(), fault.writesMade);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFaults,
                         ::testing::Values(WriteFault{"FailedHeader", 0, false, 1},
                                           WriteFault{"ShortHeader", 0, true, 1},
                                           WriteFault{"FailedFirstDataReport", 1, false, 2},
                                           WriteFault{"ShortSecondDataReport", 2, true, 3}),
                         [](const ::testing::TestParamInfo<WriteFault>& info) {
                           return info.param.name;
                         });

TEST_F(LinkTest, ReadPacketMakesNoFeatureReadWhenItsHeaderFails) {
  AttachAdapter();
  ASSERT_EQ(FindAdapter(nullptr), 1);
  // Set after FindAdapter, so the failure is met by the header of the read and not by discovery.
  fake().writeOutcome = [](std::size_t, std::size_t) -> std::ptrdiff_t { return -1; };
  Bytes buffer(65, 0);
  EXPECT_EQ(ReadPacket(buffer.data(), 64), 0);
  EXPECT_THAT(fake().featureReads, IsEmpty());
}

TEST_F(LinkTest, ReadPacketFailsWithTheFeatureRead) {
  AttachAdapter();
  ASSERT_EQ(FindAdapter(nullptr), 1);
  // Writes keep their default outcome here, so the header succeeds and the feature read alone
  // makes the packet fail.
  fake().featureRead = [](std::size_t, std::uint8_t*, std::size_t) { return false; };
  Bytes buffer(65, 0);
  EXPECT_EQ(ReadPacket(buffer.data(), 64), 0);
}

TEST_F(LinkTest, TransfersNeedBothChannelsOpen) {
  fake().interfaces = {AdapterDataInterface("/hid/data")};
  ASSERT_EQ(FindAdapter(nullptr), 0);
  // Leaves only what the three transfers below might write, whatever the unsuccessful search did
  // before.
  fake().writes.clear();
  Bytes buffer(65, 0);
  EXPECT_EQ(SendResetCommand(), 0);
  EXPECT_EQ(WritePacket(buffer.data(), 64), 0);
  EXPECT_EQ(ReadPacket(buffer.data(), 64), 0);
  EXPECT_THAT(fake().writes, IsEmpty());
  EXPECT_THAT(fake().featureReads, IsEmpty());
}

TEST_F(LinkTest, NegativeTransferLengthsSendNothing) {
  AttachAdapter();
  ASSERT_EQ(FindAdapter(nullptr), 1);
  Bytes buffer(65, 0);
  EXPECT_EQ(WritePacket(buffer.data(), -1), 0);
  EXPECT_EQ(ReadPacket(buffer.data(), -1), 0);
  // The lower-level call treats a negative length as nothing to send and reports success, unlike
  // the packet functions above, which refuse it.
  EXPECT_NE(WriteOutputReports(DataChannel, buffer.data(), -5), 0);
  EXPECT_THAT(fake().writes, IsEmpty());
  EXPECT_THAT(fake().featureReads, IsEmpty());
}

}  // namespace
}  // namespace quorlink::testing
