#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "os/image_source.h"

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

// The largest image the job takes, in bytes: what the program header's 32-bit word count can
// announce, and no more than the memory the job may take to hold it (LargestImageToHold).
int64_t LargestImage();

// Reads the whole file, whose image starts at byte `start`: a regular file only, its size checked
// against the limits before it is read and again after it. Throws VarnelError as LoadImageFile.
std::vector<uint8_t> ReadImageFile(const std::string& fileName, int64_t start);

// Reads the whole file and positions the stream at the image's start. Only a regular file is
// read: a folder, device or pipe is refused before any read, so none can hang the program or fill
// its memory. Throws VarnelError (file names in its text escaped) when the file cannot be opened
// or read, is no regular file, when an object file is too short to hold the part before its
// image, when the image is larger than a program header can announce or than the program may
// hold, or when the file changes its size while it is read.
ByteStream LoadImageFile(const std::string& fileName);

// The same from an opened file: its size is taken before the read and checked again after it.
ByteStream LoadImageFrom(ImageReader& file, const std::string& fileName);

}  // namespace varnel
