/*
 * Ties the three image formats to their short names and file extensions. The two name functions
 * mirror each other over the same three strings, so a new format needs an entry in both.
 */
#include "image/image_format.h"

#include "image/image_file.h"

namespace varnel {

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

ImageFormat ImageFormatOfFile(const std::string& fileName) {
  const std::string extension = FileExtension(fileName);
  // FileExtension has lower-cased the name and kept the point, so "A.HEX" matches here; a name
  // without an extension gives "" and ends as raw.
  if (extension == ".hex" || extension == ".ihx") return ImageFormat::kIntelHex;
  for (const char* sRecord : {".srec", ".s19", ".s28", ".s37", ".mot"}) {
    if (extension == sRecord) return ImageFormat::kSRecord;
  }
  return ImageFormat::kRaw;
}

}  // namespace varnel
