#pragma once

#include <cstdint>

namespace bench {

// Reports that cross the wire in one successful job on an adapter whose collections take
// 65-byte output reports: every packet written is a header report and a data report, every
// packet read a header report and a feature read, and each of the job's six DeviceIni calls
// sends a one-report reset.
constexpr std::uint64_t JobReports(std::uint64_t imageBytes) {
  const std::uint64_t written = 1 + 3 + 1 + (imageBytes + 63) / 64 + 1 + 1;
  const std::uint64_t read = ((imageBytes + 3) / 4 * 4 + 63) / 64;
  return 2 * written + 2 * read + 6;
}

}  // namespace bench
