#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// Notices when the image file on disk is no longer the file that was loaded: another size,
// another content (by SHA-256, so an edit that keeps the size and the time stamp is caught too),
// gone, or no longer a regular file.
class ImageWatch {
 public:
  // fileSize and fileSha256 (lower-case hex): of the file's bytes as they were loaded.
  ImageWatch(std::string fileName, int64_t fileSize, std::string fileSha256)
      : fileName_(std::move(fileName)), fileSize_(fileSize), fileSha256_(std::move(fileSha256)) {}

  // What changed, or nothing when the file is still the loaded one.
  std::optional<std::string> Change() const;

 private:
  std::string fileName_;
  int64_t fileSize_;
  std::string fileSha256_;
};

}  // namespace varnel
