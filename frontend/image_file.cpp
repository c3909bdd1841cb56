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

std::string Format(const char* format, const std::string& fileName, long long number = 0) {
  const int length = std::snprintf(nullptr, 0, format, fileName.c_str(), number);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, fileName.c_str(), number);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
  std::error_code ignored;
  // A folder opens like a file on some systems and then fails to read; it is not a file either way.
  if (std::filesystem::is_directory(fileName, ignored)) {
    throw VarnelError(Format("Cannot open file %s", fileName));
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) throw VarnelError(Format("Cannot open file %s", fileName));

  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(1 << 16);
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk.size()) break;
  }
  if (std::ferror(file.get())) throw VarnelError(Format("Cannot read file %s", fileName));
  return bytes;
}

}  // namespace

std::string FileExtension(const std::string& fileName) {
  std::string lower = fileName;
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
  return (image.Size() - image.Position()) / 4 + (image.Size() % 4 != 0 ? 1 : 0);
}

ByteStream LoadImageFile(const std::string& fileName) {
  ByteStream image(ReadWholeFile(fileName));
  const int64_t start = ImageStartOffset(fileName);
  if (image.Size() < start) {
    throw VarnelError(
        Format("Object file %s is too short: %lld bytes, but its image starts at byte 256",
               fileName, static_cast<long long>(image.Size())));
  }
  image.SetPosition(start);
  const int64_t words = ImageWordCount(image);
  if (words > std::numeric_limits<int32_t>::max()) {
    throw VarnelError(Format("Image file %s is too large: %lld words, at most 2147483647", fileName,
                             static_cast<long long>(words)));
  }
  return image;
}

}  // namespace varnel
