#include "transfer_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using varnel::uhid::TransferOrder;
using Collection = TransferOrder::Collection;

constexpr std::uint8_t kRead = 1;
constexpr std::uint8_t kWrite = 2;
constexpr std::uint8_t kReset = 4;

// The command reports that carry one header, cut as the link library cuts it.
std::vector<std::vector<std::uint8_t>> HeaderReports(std::uint8_t command, std::size_t length) {
  const std::vector<std::uint8_t> header = {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, command, 0x00};
  std::vector<std::vector<std::uint8_t>> reports;
  for (std::size_t carried = 0; carried < header.size(); carried += length - 1) {
    std::vector<std::uint8_t> report(length, 0);
    for (std::size_t i = 0; i + 1 < length && carried + i < header.size(); ++i) {
      report[i + 1] = header[carried + i];
    }
    reports.push_back(report);
  }
  return reports;
}

struct WriteCase {
  std::size_t commandLength;
  std::size_t dataLength;
  std::size_t dataReportsPerPacket;
};

class TransferOrderWrite : public testing::TestWithParam<WriteCase> {};

// A header is waited for until its last report; then exactly the packet's data reports follow.
TEST_P(TransferOrderWrite, ExpectsThePacketsDataReportsAfterTheWholeHeader) {
  const WriteCase& c = GetParam();
  TransferOrder order(c.commandLength, c.dataLength);
  for (int packet = 0; packet < 2; ++packet) {
    for (const auto& report : HeaderReports(kWrite, c.commandLength)) {
      EXPECT_EQ(order.Expected(), Collection::kCommand);
      order.CommandReportTaken(report);
    }
    for (std::size_t i = 0; i < c.dataReportsPerPacket; ++i) {
      EXPECT_EQ(order.Expected(), Collection::kData) << "data report " << i;
      order.DataReportTaken();
    }
    EXPECT_EQ(order.Expected(), Collection::kCommand);
  }
}

INSTANTIATE_TEST_SUITE_P(ReportLengths, TransferOrderWrite,
                         testing::Values(WriteCase{65, 65, 1}, WriteCase{33, 33, 2},
                                         WriteCase{64, 64, 2}, WriteCase{5, 9, 8},
                                         WriteCase{8, 65, 1}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return "Command" + std::to_string(info.param.commandLength) + "Data" +
                                  std::to_string(info.param.dataLength);
                         });

TEST(TransferOrder, ReadWaitsForOneFeatureReadAndResetForNothing) {
  TransferOrder order(65, 65);
  order.CommandReportTaken(HeaderReports(kReset, 65)[0]);
  EXPECT_EQ(order.Expected(), Collection::kCommand);

  order.CommandReportTaken(HeaderReports(kRead, 65)[0]);
  EXPECT_EQ(order.Expected(), Collection::kData);
  order.DataReportTaken();  // a stray output report does not stand in for the read
  EXPECT_EQ(order.Expected(), Collection::kData);
  order.FeatureReadTaken();
  EXPECT_EQ(order.Expected(), Collection::kCommand);
}

TEST(TransferOrder, AbandonedTransferAndStrayReportsLeaveItWaitingForAHeader) {
  TransferOrder order(33, 33);
  order.CommandReportTaken(HeaderReports(kWrite, 33)[0]);
  order.DataReportTaken();
  order.Abandon();
  EXPECT_EQ(order.Expected(), Collection::kCommand);

  order.DataReportTaken();
  order.FeatureReadTaken();
  EXPECT_EQ(order.Expected(), Collection::kCommand);
  // The next header still counts from its first report.
  order.CommandReportTaken(HeaderReports(kWrite, 33)[0]);
  EXPECT_EQ(order.Expected(), Collection::kData);
}

}  // namespace
