/*
 * Follows the transfer protocol as a small state machine. Command reports add up to a header, and
 * its command byte decides whether data reports or a feature read come next. Taking the announced
 * data, or calling Abandon(), makes a command report expected again.
 */
#include "transfer_order.h"

#include <stdexcept>

namespace varnel::uhid {
namespace {

constexpr std::size_t kPacketSize = 64;
constexpr std::size_t kCommandByte = 6;
constexpr std::uint8_t kReadCommand = 1;
constexpr std::uint8_t kWriteCommand = 2;

}  // namespace

TransferOrder::TransferOrder(std::size_t commandReportLength, std::size_t dataReportLength) {
  if (commandReportLength < 2 || dataReportLength < 2) {
    throw std::invalid_argument("a report needs its id byte and at least one data byte");
  }
  commandPayload_ = commandReportLength - 1;
  // Rounds up: length 65 gives 127 / 64 = 1 report, length 33 gives 95 / 32 = 2.
  dataReportsPerPacket_ = (kPacketSize + dataReportLength - 2) / (dataReportLength - 1);
}

void TransferOrder::CommandReportTaken(std::span<const std::uint8_t> report) {
  // A header may span several reports; its command byte sits at a fixed header offset.
  const std::size_t first = headerBytes_;
  headerBytes_ += commandPayload_;
  // The + 1 skips the report id: with 4-byte payloads the second report starts at header byte 4
  // and holds the command at index 3.
  if (first <= kCommandByte && kCommandByte < headerBytes_ &&
      kCommandByte - first + 1 < report.size()) {
    command_ = report[kCommandByte - first + 1];
  }
  if (headerBytes_ < kHeaderSize) return;
  headerBytes_ = 0;
  if (command_ == kWriteCommand) {
    dataReportsLeft_ = dataReportsPerPacket_;
    expected_ = Collection::kData;
  } else if (command_ == kReadCommand) {
    featureReadDue_ = true;
    expected_ = Collection::kData;
  }
  command_ = 0;
}

void TransferOrder::DataReportTaken() {
  // Testing for zero first keeps an unannounced report from wrapping the count.
  if (dataReportsLeft_ > 0 && --dataReportsLeft_ == 0) expected_ = Collection::kCommand;
}

void TransferOrder::FeatureReadTaken() {
  if (!featureReadDue_) return;
  featureReadDue_ = false;
  expected_ = Collection::kCommand;
}

void TransferOrder::Abandon() {
  dataReportsLeft_ = 0;
  featureReadDue_ = false;
  expected_ = Collection::kCommand;
}

}  // namespace varnel::uhid
