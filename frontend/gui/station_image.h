#pragma once

#include <optional>
#include <string>

#include "report/image_watch.h"
#include "report/loaded_image.h"

namespace varnel {

// The image a station programs at every press (--image): loaded and checked against the expected
// SHA-256 at start, and loaded and checked again whenever the file on disk is no longer the one
// loaded, so that a release copied over it is the one the next chip gets, and a wrong or broken
// file is refused before anything is sent.
class StationImage {
 public:
  StationImage(std::string fileName, std::string expectedSha256);

  // Looks at the file again (loads it the first time). True when it was loaded afresh (or could
  // not be), so that its line is shown again; false when it is the file already judged.
  bool Refresh();

  // Why the image cannot be programmed now, or nothing when it can.
  const std::optional<std::string>& Refusal() const { return refusal_; }
  // Valid when there is no refusal.
  LoadedImage& Image() { return *image_; }
  const std::string& FileName() const { return fileName_; }

  // What the station shows about it: "fw.bin  SHA-256 68702909a1c4…", or, when refused, the
  // file's name and what is wrong in few words (the error display gives the whole refusal).
  std::string Line() const;

 private:
  std::string fileName_;
  std::string expectedSha256_;
  std::optional<LoadedImage> image_;  // as last loaded, also when its SHA-256 was refused
  std::optional<ImageWatch> watch_;   // none: the file could not be loaded
  std::optional<std::string> refusal_;
};

// The part of a file name after its last folder separator.
std::string BaseFileName(const std::string& fileName);

}  // namespace varnel
