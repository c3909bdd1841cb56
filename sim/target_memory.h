#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace sim {

// The memory of the target chip in the emulated adapter: a flat byte array that starts out
// erased. Faulty cells model a damaged chip: a flipped cell stores every value written to it
// with some bits inverted, a stuck cell keeps one value whatever is written. Faults act when
// bytes are stored, so Bytes() shows what the chip really holds.
class TargetMemory {
 public:
  TargetMemory(std::size_t size, std::uint8_t eraseValue);

  std::size_t Size() const { return bytes_.size(); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // True when [offset, offset + length) lies inside the memory; never overflows.
  bool Contains(std::uint64_t offset, std::uint64_t length) const;

  // Stores bytes through the faulty cells. The range must lie inside the memory.
  void Write(std::size_t offset, std::span<const std::uint8_t> data);
  // Bytes past the end of the memory read as the erase value, as an unconnected bus would.
  void Read(std::uint64_t offset, std::span<std::uint8_t> out) const;

  void FlipOnWrite(std::size_t offset, std::uint8_t mask);
  // The cell takes the value now and keeps it.
  void StickAt(std::size_t offset, std::uint8_t value);
  // Every cell works again (a stuck cell keeps its value until it is next written).
  void ClearFaults() { faults_.clear(); }

 private:
  struct CellFault {
    bool stuck = false;
    std::uint8_t value = 0;  // the stuck value, or the mask of a flipped cell
  };

  std::uint8_t Stored(std::size_t offset, std::uint8_t value) const;

  std::vector<std::uint8_t> bytes_;
  std::uint8_t eraseValue_;
  std::map<std::size_t, CellFault> faults_;
};

}  // namespace sim
