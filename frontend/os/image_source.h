#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// An opened image file as the image loader reads it.
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  // The file's size now; -1 when it cannot be told.
  virtual int64_t Size() const = 0;
  // Up to count bytes at the current position; 0 at the end, -1 on an error.
  virtual int64_t Read(uint8_t* out, int64_t count) = 0;
};

// An image file opened for reading, as the platform offers it. One file per platform implements
// it: linux/image_source_linux.cpp and windows/image_source_windows.cpp.
class ImageSource : public ImageReader {
 public:
  enum class OpenResult { kOpened, kCannotOpen, kNotARegularFile };

  ImageSource() = default;
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;
  ~ImageSource() override;

  // Opens the file without waiting for a writer (a FIFO) or taking a terminal, and accepts only
  // a regular file.
  OpenResult Open(const std::string& fileName);
  int64_t Size() const override;
  int64_t Read(uint8_t* out, int64_t count) override;

 private:
  int descriptor_ = -1;
};

// The largest file the job takes: it holds the whole image in memory, and half of the computer's
// memory (or of the address space of a 32-bit program) is what it may take for that.
int64_t LargestImageToHold();

}  // namespace varnel
