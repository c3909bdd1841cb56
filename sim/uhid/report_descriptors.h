#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::uhid {

// HID report descriptors of the adapter's two top-level collections, without report ids (so the
// host puts a 0 in front of every report). `outputDataBytes` is the payload of one output report:
// 64 gives output reports of 65 bytes on the host, 32 gives 33.

// Usage page 1, usage 0: packet data out as output reports, back in as 64-byte feature reports.
std::vector<std::uint8_t> DataCollectionDescriptor(std::size_t outputDataBytes);

// Usage page 1, usage 3: command headers as output reports.
std::vector<std::uint8_t> CommandCollectionDescriptor(std::size_t outputDataBytes);

}  // namespace varnel::uhid
