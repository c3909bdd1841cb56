#include "image/image_format.h"

namespace varnel::cli {

std::optional<ImageFormat> ImageFormatNamed(std::string_view name) {
  if (name == "raw") return ImageFormat::kRaw;
  if (name == "ihex") return ImageFormat::kIntelHex;
  if (name == "srec") return ImageFormat::kSRecord;
  return std::nullopt;
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kRaw:
      return "raw";
    case ImageFormat::kIntelHex:
      return "ihex";
    case ImageFormat::kSRecord:
      return "srec";
  }
  return "raw";
}

}  // namespace varnel::cli
