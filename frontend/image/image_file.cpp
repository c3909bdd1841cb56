#include "image/image_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "os/image_source.h"
#include "printable_text.h"
#include "varnel_error.h"

namespace varnel {

namespace {

std::string Format(const char* format, const std::string& fileName, long long number = 0,
                   long long limit = 0) {
  const std::string name = PrintableText(fileName);
  const int length = std::snprintf(nullptr, 0, format, name.c_str(), number, limit);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, name.c_str(), number, limit);
  return text;
}

int64_t WordCount(int64_t fileSize, int64_t start) {
  return (fileSize - start) / 4 + (fileSize % 4 != 0 ? 1 : 0);
}

// The program header announces the image in a signed 32-bit count of words.
constexpr int64_t kLargestAnnouncedImage = 4 * int64_t{std::numeric_limits<int32_t>::max()};

void CheckImageFits(int64_t fileSize, int64_t start, const std::string& fileName) {
  if (fileSize < start) {
    throw VarnelError(
        Format("Object file %s is too short: %lld bytes, but its image starts at byte 256",
               fileName, static_cast<long long>(fileSize)));
  }
  if (WordCount(fileSize, start) > std::numeric_limits<int32_t>::max()) {
    throw VarnelError(
        Format("Image file %s is too large: %lld bytes; the program header can "
               "announce at most %lld bytes (2147483647 words)",
               fileName, static_cast<long long>(fileSize - start),
               static_cast<long long>(kLargestAnnouncedImage)));
  }
  const int64_t memoryLimit = LargestImageToHold();
  if (fileSize > memoryLimit) {
    throw VarnelError(
        Format("Image file %s is too large to hold: %lld bytes; the job holds the "
               "whole file in memory and takes at most %lld bytes (half of this "
               "computer's memory)",
               fileName, static_cast<long long>(fileSize), static_cast<long long>(memoryLimit)));
  }
}

// Reads exactly `size` bytes, and checks that the file neither shrank nor grew meanwhile: a file
// that changes while it is read is no image that could be programmed as it stands.
std::vector<uint8_t> ReadExactly(ImageReader& source, int64_t size, const std::string& fileName) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw VarnelError(Format("Image file %s is too large to hold in memory: %lld bytes", fileName,
                             static_cast<long long>(size)));
  } catch (const std::length_error&) {
    throw VarnelError(Format("Image file %s is too large to hold in memory: %lld bytes", fileName,
                             static_cast<long long>(size)));
  }
  int64_t done = 0;
  while (done < size) {
    const int64_t got = source.Read(bytes.data() + done, size - done);
    if (got < 0) throw VarnelError(Format("Cannot read file %s", fileName));
    if (got == 0) {
      throw VarnelError(
          Format("Image file %s changed while it was read: it shrank from %lld to "
                 "%lld bytes",
                 fileName, static_cast<long long>(size), static_cast<long long>(done)));
    }
    done += got;
  }
  uint8_t extra = 0;
  if (source.Read(&extra, 1) != 0) {
    throw VarnelError(
        Format("Image file %s changed while it was read: it grew beyond its %lld bytes", fileName,
               static_cast<long long>(size)));
  }
  const int64_t sizeAfter = source.Size();
  if (sizeAfter != size) {
    throw VarnelError(
        Format("Image file %s changed while it was read: it was %lld bytes before "
               "the read and %lld after",
               fileName, static_cast<long long>(size), static_cast<long long>(sizeAfter)));
  }
  return bytes;
}

void OpenImageSource(ImageSource& source, const std::string& fileName) {
  switch (source.Open(fileName)) {
    case ImageSource::OpenResult::kOpened:
      return;
    case ImageSource::OpenResult::kCannotOpen:
      throw VarnelError(Format("Cannot open file %s", fileName));
    case ImageSource::OpenResult::kNotARegularFile:
      throw VarnelError(
          Format("Cannot open file %s: it is not a regular file (a folder, device "
                 "or pipe cannot hold an image)",
                 fileName));
  }
}

// The whole file; refused before anything is read when it is too large, so that such a file is
// never read in vain.
std::vector<uint8_t> ReadWholeImage(ImageReader& source, int64_t start,
                                    const std::string& fileName) {
  const int64_t size = source.Size();
  if (size < 0) throw VarnelError(Format("Cannot read file %s", fileName));
  CheckImageFits(size, start, fileName);
  return ReadExactly(source, size, fileName);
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
  return WordCount(image.Size(), image.Position());
}

int64_t LargestImage() {
  return std::min(kLargestAnnouncedImage, LargestImageToHold());
}

std::vector<uint8_t> ReadImageFile(const std::string& fileName, int64_t start) {
  ImageSource source;
  OpenImageSource(source, fileName);
  return ReadWholeImage(source, start, fileName);
}

ByteStream LoadImageFile(const std::string& fileName) {
  ImageSource source;
  OpenImageSource(source, fileName);
  return LoadImage(source, fileName);
}

ByteStream LoadImage(ImageReader& source, const std::string& fileName) {
  const int64_t start = ImageStartOffset(fileName);
  ByteStream image(ReadWholeImage(source, start, fileName));
  image.SetPosition(start);
  return image;
}

}  // namespace varnel
