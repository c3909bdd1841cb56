#pragma once

#include <cstdint>

// What every part of the tool set knows of the programming adapter: its USB identity and the two
// HID collections it offers. The link library finds it by these, the front end tells why it was
// not found by them, and the virtual adapter poses as it with them.
namespace adapter {

inline constexpr std::uint16_t kVendorId = 0x1130;
inline constexpr std::uint16_t kProductId = 0x0202;

// Both collections sit on the Generic Desktop usage page; usage 0 carries the image data and
// feature-report reads, usage 3 the command headers.
inline constexpr std::uint16_t kUsagePage = 1;
inline constexpr std::uint16_t kDataUsage = 0;
inline constexpr std::uint16_t kCommandUsage = 3;

}  // namespace adapter
