#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/byte_stream.h"
#include "image/image_format.h"

namespace varnel {

// An image loaded once for one job or a whole series, with the fingerprints the operator checks
// and the log records.
struct LoadedImage {
  ImageFormat format = ImageFormat::kRaw;  // the format it was read in
  ByteStream image;                        // positioned at the image's start
  // The file as it was read, for noticing later that it changed on disk.
  int64_t fileSize = 0;
  std::string fileSha256;
  // The image that is programmed: its length, CRC-32 and SHA-256 (lower-case hex).
  int64_t length = 0;
  uint32_t crc32 = 0;
  std::string sha256;
};

// Throws VarnelError naming the file (and the line, for a hex record) when it cannot be loaded,
// also when it is too large to hold in memory.
LoadedImage LoadImage(const std::string& fileName, ImageFormat format);

// "Image x.hex (ihex): 65536 bytes, CRC-32 0x1A2B3C4D, SHA-256 9f86d0...".
std::string FingerprintLine(const std::string& fileName, const LoadedImage& image);

}  // namespace varnel
