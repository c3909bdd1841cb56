#include "gui/station_image.h"

#include <utility>

#include "image/image_format.h"
#include "printable_text.h"
#include "report/job_inputs.h"
#include "varnel_error.h"

namespace varnel {

namespace {

// Enough of the SHA-256 to tell a release from another at a glance, short enough for one line.
constexpr size_t kShownSha256Digits = 16;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

}  // namespace

std::string BaseFileName(const std::string& fileName) {
#ifdef _WIN32
  const size_t separator = fileName.find_last_of("/\\:");
#else
  const size_t separator = fileName.find_last_of('/');
#endif
  return separator == std::string::npos ? fileName : fileName.substr(separator + 1);
}

StationImage::StationImage(std::string fileName, std::string expectedSha256)
    : fileName_(std::move(fileName)), expectedSha256_(std::move(expectedSha256)) {}

bool StationImage::Refresh() {
  if (watch_ && !watch_->Change()) return false;
  watch_.reset();
  image_.reset();
  try {
    // Read as varnel-cli reads a file given without --format, so that the window's chips and a
    // gang's workers get the same bytes from the same file.
    image_ = LoadImage(fileName_, ImageFormatOfFile(fileName_));
  } catch (const VarnelError& error) {
    refusal_ = error.what();
    return true;
  }
  watch_.emplace(fileName_, image_->fileSize, image_->fileSha256);
  refusal_ = ImageSha256Mismatch(*image_, expectedSha256_);
  return true;
}

std::string StationImage::Line() const {
  const std::string name = PrintableText(BaseFileName(fileName_));
  if (!image_) return name + ": cannot be loaded";
  const std::string sha256 = "SHA-256 " + image_->sha256.substr(0, kShownSha256Digits) + kEllipsis;
  if (refusal_) return name + "  " + sha256 + " is not the expected image";
  return name + "  " + sha256;
}

}  // namespace varnel
