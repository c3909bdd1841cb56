#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorlink {

// What the link library needs to know of a HID collection, as the system's HID class counts it:
// report lengths include the report-id byte (1 + the largest report's data bytes), 0 when the
// collection has no report of that kind.
struct ReportDescriptorSummary {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
  std::uint16_t featureReportByteLength = 0;
};

// Summarises the first top-level collection of a report descriptor. Accepts any bytes: stops at a
// truncated item, saturates absurd sizes and counts, and uses a fixed amount of memory. Nothing
// when the descriptor has no top-level collection.
std::optional<ReportDescriptorSummary> ParseReportDescriptor(const std::uint8_t* data,
                                                             std::size_t size);

}  // namespace quorlink
