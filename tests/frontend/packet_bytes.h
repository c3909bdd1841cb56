#pragma once

#include <cstdint>
#include <vector>

// A 64-byte packet: the given bytes, then 0xFF fill.
inline std::vector<uint8_t> FilledPacket(std::vector<uint8_t> bytes) {
  bytes.resize(64, 0xFF);
  return bytes;
}
