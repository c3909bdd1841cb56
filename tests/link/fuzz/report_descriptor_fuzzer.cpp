#include <cstddef>
#include <cstdint>

#include "report_descriptor.h"

// Report descriptors come from whatever device is plugged in: any byte string must be survived.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto summary = quorlink::ParseReportDescriptor(data, size);
  if (summary) {
    // A length that counts the report-id byte is never 1.
    if (summary->outputReportByteLength == 1 || summary->featureReportByteLength == 1 ||
        summary->inputReportByteLength == 1) {
      __builtin_trap();
    }
  }
  return 0;
}
