/*
 * Keeps the emulated chip's bytes and applies cell faults while storing. A write copies the whole
 * range, then corrects just the cells found in the ordered fault map. Reads therefore return the
 * stored bytes without looking at faults.
 */
#include "target_memory.h"

#include <algorithm>

namespace sim {

TargetMemory::TargetMemory(std::size_t size, std::uint8_t eraseValue)
    : bytes_(size, eraseValue), eraseValue_(eraseValue) {}

bool TargetMemory::Contains(std::uint64_t offset, std::uint64_t length) const {
  // Subtracting after the first test cannot wrap: with 100 bytes, offset 90 and length 20 compare
  // 20 with 10 and fail.
  return offset <= bytes_.size() && length <= bytes_.size() - offset;
}

void TargetMemory::Write(std::size_t offset, std::span<const std::uint8_t> data) {
  std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  for (auto fault = faults_.lower_bound(offset);
       fault != faults_.end() && fault->first < offset + data.size(); ++fault) {
    bytes_[fault->first] = Stored(fault->first, data[fault->first - offset]);
  }
}

void TargetMemory::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint64_t at = offset + i;
    out[i] = at < bytes_.size() ? bytes_[at] : eraseValue_;
  }
}

void TargetMemory::FlipOnWrite(std::size_t offset, std::uint8_t mask) {
  // Leaves the current byte alone until the next write and replaces an earlier fault of the cell;
  // offsets past the end are ignored.
  if (offset < bytes_.size()) faults_[offset] = CellFault{false, mask};
}

void TargetMemory::StickAt(std::size_t offset, std::uint8_t value) {
  if (offset >= bytes_.size()) return;
  faults_[offset] = CellFault{true, value};
  bytes_[offset] = value;
}

std::uint8_t TargetMemory::Stored(std::size_t offset, std::uint8_t value) const {
  const CellFault& fault = faults_.at(offset);
  return fault.stuck ? fault.value : static_cast<std::uint8_t>(value ^ fault.value);
}

}  // namespace sim
