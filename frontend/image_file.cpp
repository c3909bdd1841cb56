/*
 * Reads an image file into memory and hands it out as a stream that stands at the image's first
 * byte. LoadImageFile takes the start from the extension, and the same start goes into the size
 * checks on both sides of the read. The first check spares a useless read when the size can be
 * had; the second judges the bytes that were really read.
 */
#include "image_file.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "varnel_error.h"

namespace varnel {

namespace {

// Measures first, then writes; the extra byte in the second call is for the terminator, which the
// string has room for. The format must take the name first and the number, if at all, second; a
// format without a number ignores it.
std::string Format(const char* format, const std::string& fileName, long long number = 0) {
  const int length = std::snprintf(nullptr, 0, format, fileName.c_str(), number);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, fileName.c_str(), number);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Relies on `start` being a multiple of 4, as 0 and 256 are: only then is the file's remainder
// also the image's. With 262 bytes and start 256, 6 / 4 gives 1 and the remainder 2 adds one, so 2
// words.
int64_t WordCount(int64_t fileSize, int64_t start) {
  return (fileSize - start) / 4 + (fileSize % 4 != 0 ? 1 : 0);
}

// The length check comes first so that the word count is never taken of a negative length. An
// object file of exactly 256 bytes passes with 0 words.
void CheckImageFits(int64_t fileSize, int64_t start, const std::string& fileName) {
  if (fileSize < start) {
    throw VarnelError(
        Format("Object file %s is too short: %lld bytes, but its image starts at byte 256",
               fileName, static_cast<long long>(fileSize)));
  }
  const int64_t words = WordCount(fileSize, start);
  if (words > std::numeric_limits<int32_t>::max()) {
    throw VarnelError(Format("Image file %s is too large: %lld words, at most 2147483647", fileName,
                             static_cast<long long>(words)));
  }
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, int64_t start) {
  std::error_code ignored;
  // A folder opens like a file on some systems and then fails to read; it is not a file either way.
  if (std::filesystem::is_directory(fileName, ignored)) {
    throw VarnelError(Format("Cannot open file %s", fileName));
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) throw VarnelError(Format("Cannot open file %s", fileName));
  // An image too large to announce is refused before gigabytes are read in vain.
  std::error_code sizeUnknown;
  const auto size = std::filesystem::file_size(fileName, sizeUnknown);
  // An unknown size is no error here: the caller checks again once the bytes are in memory.
  if (!sizeUnknown) CheckImageFits(static_cast<int64_t>(size), start, fileName);

  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(1 << 16);
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    // A short read means either the end or an error, which ferror tells apart after the loop. A
    // file of exactly 65536 bytes takes a second read that gets 0.
    if (got < chunk.size()) break;
  }
  if (std::ferror(file.get())) throw VarnelError(Format("Cannot read file %s", fileName));
  return bytes;
}

}  // namespace

std::string FileExtension(const std::string& fileName) {
  std::string lower = fileName;
  // tolower is undefined for negative values other than EOF, so bytes above 7F go through unsigned
  // char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t point = lower.find_last_of('.');
  if (point == std::string::npos) return "";
  if (lower.find_first_of("\\/:", point) != std::string::npos) return "";
  return lower.substr(point);
}

int64_t ImageStartOffset(const std::string& fileName) {
  return FileExtension(fileName) == ".obj" ? kObjectFileImageOffset : 0;
}

int64_t ImageWordCount(const ByteStream& image) {
  return WordCount(image.Size(), image.Position());
}

ByteStream LoadImageFile(const std::string& fileName) {
  const int64_t start = ImageStartOffset(fileName);
  ByteStream image(ReadWholeFile(fileName, start));
  // Also ensures that the start set next lies within the stream, even if the file's size was
  // unknown or changed before the read.
  CheckImageFits(image.Size(), start, fileName);
  image.SetPosition(start);
  return image;
}

}  // namespace varnel
