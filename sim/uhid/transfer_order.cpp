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
  command_payload_ = commandReportLength - 1;
  data_reports_per_packet_ = (kPacketSize + dataReportLength - 2) / (dataReportLength - 1);
}

void TransferOrder::CommandReportTaken(std::span<const std::uint8_t> report) {
  // A header may span several reports; its command byte sits at a fixed header offset.
  const std::size_t first = header_bytes_;
  header_bytes_ += command_payload_;
  if (first <= kCommandByte && kCommandByte < header_bytes_ &&
      kCommandByte - first + 1 < report.size()) {
    command_ = report[kCommandByte - first + 1];
  }
  if (header_bytes_ < kHeaderSize) return;
  header_bytes_ = 0;
  if (command_ == kWriteCommand) {
    data_reports_left_ = data_reports_per_packet_;
    expected_ = Collection::kData;
  } else if (command_ == kReadCommand) {
    feature_read_due_ = true;
    expected_ = Collection::kData;
  }
  command_ = 0;
}

void TransferOrder::DataReportTaken() {
  if (data_reports_left_ > 0 && --data_reports_left_ == 0) expected_ = Collection::kCommand;
}

void TransferOrder::FeatureReadTaken() {
  if (!feature_read_due_) return;
  feature_read_due_ = false;
  expected_ = Collection::kCommand;
}

void TransferOrder::Abandon() {
  data_reports_left_ = 0;
  feature_read_due_ = false;
  expected_ = Collection::kCommand;
}

}  // namespace varnel::uhid
