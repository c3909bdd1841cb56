/*
 * Works out a job's length and any slice of its bytes on demand from the image, the FF filling and
 * the overlay. JobLength and CopyJobBytes add address and size unchecked, so an overlay must pass
 * SerialPlaceProblem first.
 */
#include "job/serial_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/image_file.h"

namespace varnel {

namespace {

constexpr uint8_t kErasedByte = 0xFF;

std::string HexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

int64_t JobLength(int64_t imageLength, const SerialOverlay* overlay) {
  // An overlay without bytes never extends the job, whatever its address. With 100 image bytes, 4
  // overlay bytes at 256 give 260.
  if (overlay == nullptr || overlay->bytes.empty()) return imageLength;
  const auto overlayEnd = static_cast<int64_t>(overlay->address + overlay->bytes.size());
  return std::max(imageLength, overlayEnd);
}

std::optional<std::string> SerialPlaceProblem(const SerialOverlay& overlay) {
  const auto largest = static_cast<uint64_t>(LargestImage());
  // The size is tested first so that largest - size cannot wrap either; a place ending exactly at
  // the limit is accepted.
  const uint64_t size = overlay.bytes.size();
  // Written so that an address near 2^64 cannot wrap around the sum.
  if (size <= largest && overlay.address <= largest - size) return std::nullopt;
  return "the serial number's place " + HexText(overlay.address) + " (" + std::to_string(size) +
         " bytes) ends beyond the largest image a job may send, " + std::to_string(largest) +
         " bytes";
}

void CopyJobBytes(const uint8_t* image, int64_t imageLength, const SerialOverlay* overlay,
                  int64_t offset, int64_t count, uint8_t* out) {
  // An offset past the image gives a negative difference, clamped to 0. For 100 image bytes,
  // offset 64 and count 64, 36 bytes are copied and 28 become FF.
  const int64_t fromImage = std::clamp<int64_t>(imageLength - offset, 0, count);
  if (fromImage > 0) std::memcpy(out, image + offset, static_cast<size_t>(fromImage));
  if (fromImage < count) {
    std::memset(out + fromImage, kErasedByte, static_cast<size_t>(count - fromImage));
  }
  if (overlay == nullptr) return;
  const auto overlayStart = static_cast<int64_t>(overlay->address);
  const auto overlayEnd = overlayStart + static_cast<int64_t>(overlay->bytes.size());
  // Where the slice and the overlay do not meet, from >= to and nothing is laid over.
  const int64_t from = std::max(offset, overlayStart);
  const int64_t to = std::min(offset + count, overlayEnd);
  for (int64_t at = from; at < to; ++at) {
    out[at - offset] = overlay->bytes[static_cast<size_t>(at - overlayStart)];
  }
}

}  // namespace varnel
