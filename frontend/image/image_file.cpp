#include "image/image_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "adapter/ascii_case.h"
#include "os/image_source.h"
#include "printable_text.h"
#include "varnel_error.h"

namespace varnel {

namespace {

// What is wrong with an image file, in the words before and after its name. The readers below
// see only an opened file; the public functions, which know the name, turn it into the
// VarnelError that is shown, so the name is escaped in one place.
struct FileProblem {
  std::string beforeName;
  std::string afterName;
};

[[noreturn]] void Refuse(std::string beforeName, std::string afterName = "") {
  throw FileProblem{std::move(beforeName), std::move(afterName)};
}

std::string Numbers(const char* format, long long first, long long second = 0) {
  const int length = std::snprintf(nullptr, 0, format, first, second);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, first, second);
  return text;
}

template <typename Work>
auto NamingTheFile(const std::string& fileName, Work work) {
  try {
    return work();
  } catch (const FileProblem& problem) {
    throw VarnelError(problem.beforeName + " " + PrintableText(fileName) + problem.afterName);
  }
}

int64_t WordCount(int64_t fileSize, int64_t start) {
  return (fileSize - start) / 4 + (fileSize % 4 != 0 ? 1 : 0);
}

// The program header announces the image in a signed 32-bit count of words.
constexpr int64_t kLargestAnnouncedImage = 4 * int64_t{std::numeric_limits<int32_t>::max()};

void CheckImageFits(int64_t fileSize, int64_t start) {
  if (fileSize < start) {
    Refuse("Object file",
           Numbers(" is too short: %lld bytes, but its image starts at byte 256", fileSize));
  }
  if (WordCount(fileSize, start) > std::numeric_limits<int32_t>::max()) {
    Refuse("Image file", Numbers(" is too large: %lld bytes; the program header can announce at "
                                 "most %lld bytes (2147483647 words)",
                                 fileSize - start, kLargestAnnouncedImage));
  }
  const int64_t memoryLimit = LargestImageToHold();
  if (fileSize > memoryLimit) {
    Refuse("Image file", Numbers(" is too large to hold: %lld bytes; the job holds the whole file "
                                 "in memory and takes at most %lld bytes (half of this "
                                 "computer's memory)",
                                 fileSize, memoryLimit));
  }
}

// Reads exactly `size` bytes, and checks that the file neither shrank nor grew meanwhile: a file
// that changes while it is read is no image that could be programmed as it stands.
std::vector<uint8_t> ReadExactly(ImageReader& source, int64_t size) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    Refuse("Image file", Numbers(" is too large to hold in memory: %lld bytes", size));
  } catch (const std::length_error&) {
    Refuse("Image file", Numbers(" is too large to hold in memory: %lld bytes", size));
  }
  int64_t done = 0;
  while (done < size) {
    const int64_t got = source.Read(bytes.data() + done, size - done);
    if (got < 0) Refuse("Cannot read file");
    if (got == 0) {
      Refuse("Image file",
             Numbers(" changed while it was read: it shrank from %lld to %lld bytes", size, done));
    }
    done += got;
  }
  uint8_t extra = 0;
  if (source.Read(&extra, 1) != 0) {
    Refuse("Image file",
           Numbers(" changed while it was read: it grew beyond its %lld bytes", size));
  }
  const int64_t sizeAfter = source.Size();
  if (sizeAfter != size) {
    Refuse("Image file", Numbers(" changed while it was read: it was %lld bytes before the read "
                                 "and %lld after",
                                 size, sizeAfter));
  }
  return bytes;
}

void OpenImageSource(ImageSource& source, const std::string& fileName) {
  switch (source.Open(fileName)) {
    case ImageSource::OpenResult::kOpened:
      return;
    case ImageSource::OpenResult::kCannotOpen:
      Refuse("Cannot open file");
    case ImageSource::OpenResult::kNotARegularFile:
      Refuse("Cannot open file",
             ": it is not a regular file (a folder, device or pipe cannot hold an image)");
  }
}

// The whole file; refused before anything is read when it is too large, so that such a file is
// never read in vain.
std::vector<uint8_t> ReadWholeImage(ImageReader& source, int64_t start) {
  const int64_t size = source.Size();
  if (size < 0) Refuse("Cannot read file");
  CheckImageFits(size, start);
  return ReadExactly(source, size);
}

ByteStream ImageFrom(ImageReader& source, int64_t start) {
  ByteStream image(ReadWholeImage(source, start));
  image.SetPosition(start);
  return image;
}

}  // namespace

std::string FileExtension(const std::string& fileName) {
  const std::string lower = adapter::Lowercase(fileName);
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
  return NamingTheFile(fileName, [&] {
    ImageSource source;
    OpenImageSource(source, fileName);
    return ReadWholeImage(source, start);
  });
}

ByteStream LoadImageFile(const std::string& fileName) {
  return NamingTheFile(fileName, [&] {
    ImageSource source;
    OpenImageSource(source, fileName);
    return ImageFrom(source, ImageStartOffset(fileName));
  });
}

ByteStream LoadImageFrom(ImageReader& source, const std::string& fileName) {
  return NamingTheFile(fileName, [&] { return ImageFrom(source, ImageStartOffset(fileName)); });
}

}  // namespace varnel
