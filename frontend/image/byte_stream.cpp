/*
 * Copies bytes in and out of one buffer at a position that Write and Read share, so a Read
 * straight after a Write starts behind the written bytes.
 */
#include "image/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace varnel {

void ByteStream::Write(const uint8_t* data, size_t count) {
  // Returns early so that an empty write beyond the end does not grow the stream.
  if (count == 0) return;
  const size_t end = static_cast<size_t>(position_) + count;
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, data, count);
  position_ = static_cast<int64_t>(end);
}

size_t ByteStream::Read(uint8_t* out, size_t count) {
  const size_t available = static_cast<size_t>(Remaining());
  const size_t taken = std::min(count, available);
  if (taken == 0) return 0;
  std::memcpy(out, bytes_.data() + position_, taken);
  position_ += static_cast<int64_t>(taken);
  return taken;
}

void ByteStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

}  // namespace varnel
