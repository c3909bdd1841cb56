#pragma once

#include <optional>
#include <string_view>

namespace varnel::cli {

// How the image file is read: raw is the window's rule (".obj" from byte 256, any other file
// whole); ihex and srec are decoded into a flat image from address 0, gaps FF.
enum class ImageFormat { kRaw, kIntelHex, kSRecord };

// "raw", "ihex", "srec"; nothing for any other name.
std::optional<ImageFormat> ImageFormatNamed(std::string_view name);
const char* ImageFormatName(ImageFormat format);

}  // namespace varnel::cli
