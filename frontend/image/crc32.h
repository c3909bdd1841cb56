#pragma once

#include <cstdint>
#include <span>

namespace varnel {

// The CRC-32 of zip, PNG and Ethernet (reflected polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF), so the operator can compare it with what the release tools print.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace varnel
