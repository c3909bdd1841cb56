#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// How the image file is read: raw is the window's rule (".obj" from byte 256, any other file
// whole); ihex and srec are decoded into a flat image from address 0, gaps FF.
enum class ImageFormat { kRaw, kIntelHex, kSRecord };

// "raw", "ihex", "srec"; nothing for any other name.
std::optional<ImageFormat> ImageFormatNamed(std::string_view name);
const char* ImageFormatName(ImageFormat format);

// The format a file's extension (any case) names: ".hex" and ".ihx" Intel HEX; ".srec", ".s19",
// ".s28", ".s37" and ".mot" S-records; raw for any other name.
ImageFormat ImageFormatOfFile(const std::string& fileName);

}  // namespace varnel
