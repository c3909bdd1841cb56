#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Image files for whole jobs, made on first use in a folder of their own under the system's
// temporary folder and removed when the program ends. The bytes are pseudo-random, so that a
// read-back that differs anywhere shows.
class ImageFiles {
 public:
  ImageFiles();
  ~ImageFiles();
  ImageFiles(const ImageFiles&) = delete;
  ImageFiles& operator=(const ImageFiles&) = delete;

  // The path of an image of `bytes` bytes.
  std::string Image(std::size_t bytes);

 private:
  std::string folder_;
};

}  // namespace bench
