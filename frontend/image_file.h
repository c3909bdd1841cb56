#pragma once

#include <cstdint>
#include <string>

#include "byte_stream.h"

namespace varnel {

inline constexpr int64_t kObjectFileImageOffset = 256;

// The lower-cased extension, from the last point on, provided no '\\', '/' or ':' follows it;
// empty otherwise. "A.OBJ" gives ".obj", "dir.obj/file" gives "".
std::string FileExtension(const std::string& fileName);

// 256 for an ".obj" file, 0 for any other.
int64_t ImageStartOffset(const std::string& fileName);

// 32-bit words that the image from the stream's position to its end fills, a last partial word
// counting whole.
int64_t ImageWordCount(const ByteStream& image);

// Reads the whole file and positions the stream at the image's start. Throws VarnelError when the
// file cannot be opened or read, when an object file is too short to hold the part before its
// image, or when the image is too large for a 32-bit word count.
ByteStream LoadImageFile(const std::string& fileName);

}  // namespace varnel
