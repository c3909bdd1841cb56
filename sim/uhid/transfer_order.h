#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::uhid {

// The adapter's two collections arrive as two separate uhid devices, each with its own event
// queue, so the order in which the host used them is lost. The host announces every transfer
// with a command header on the command collection and only then moves the data on the data
// collection; this tracks which collection the next report of that protocol must come from,
// so the adapter can take the queues in the host's order.
class TransferOrder {
 public:
  enum class Collection { kCommand, kData };

  // Report lengths as the host writes them, report id included.
  TransferOrder(std::size_t commandReportLength, std::size_t dataReportLength);

  Collection Expected() const { return expected_; }

  // One output report of the command collection (report id first).
  void CommandReportTaken(std::span<const std::uint8_t> report);
  // One output report, or one feature read, of the data collection.
  void DataReportTaken();
  void FeatureReadTaken();
  // The host moved on without the data its last header announced: wait for a header again.
  void Abandon();

 private:
  static constexpr std::size_t kHeaderSize = 8;

  std::size_t commandPayload_;
  std::size_t dataReportsPerPacket_;
  Collection expected_ = Collection::kCommand;
  std::size_t headerBytes_ = 0;
  std::uint8_t command_ = 0;
  std::size_t dataReportsLeft_ = 0;
  bool featureReadDue_ = false;
};

}  // namespace varnel::uhid
