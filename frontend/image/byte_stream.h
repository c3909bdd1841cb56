#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel {

// A growable in-memory byte stream with a read/write position. Writing at the position
// overwrites what is there or extends the stream; nothing ever shortens it except Clear.
class ByteStream {
 public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
  int64_t Position() const { return position_; }
  int64_t Remaining() const { return Size() > position_ ? Size() - position_ : 0; }
  // A position beyond the end is allowed; reads there give nothing, a write fills the gap with 0.
  void SetPosition(int64_t position) { position_ = position < 0 ? 0 : position; }

  void Write(const uint8_t* data, size_t count);
  // Copies up to count bytes from the position on; returns how many were copied.
  size_t Read(uint8_t* out, size_t count);
  // Empties the stream: size 0, position 0.
  void Clear();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

}  // namespace varnel
