#include "report/loaded_image.h"

#include <cstdio>
#include <new>
#include <span>

#include "image/crc32.h"
#include "image/image_file.h"
#include "image/image_format_error.h"
#include "image/intel_hex.h"
#include "image/motorola_srecord.h"
#include "image/sha256.h"
#include "printable_text.h"
#include "varnel_error.h"

namespace varnel {

namespace {

LoadedImage ReadAndDecode(const std::string& fileName, ImageFormat format) {
  LoadedImage loaded;
  loaded.format = format;
  if (format == ImageFormat::kRaw) {
    loaded.image = LoadImageFile(fileName);
    loaded.fileSize = loaded.image.Size();
    loaded.fileSha256 = Sha256Hex(loaded.image.Bytes());
  } else {
    const std::vector<uint8_t> file = ReadImageFile(fileName, 0);
    loaded.fileSize = static_cast<int64_t>(file.size());
    loaded.fileSha256 = Sha256Hex(file);
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    loaded.image =
        ByteStream(format == ImageFormat::kIntelHex ? DecodeIntelHex(text, LargestImage())
                                                    : DecodeMotorolaSRecord(text, LargestImage()));
  }
  const std::span<const uint8_t> image =
      std::span(loaded.image.Bytes()).subspan(static_cast<size_t>(loaded.image.Position()));
  loaded.length = static_cast<int64_t>(image.size());
  loaded.crc32 = Crc32(image);
  loaded.sha256 = Sha256Hex(image);
  return loaded;
}

}  // namespace

// The decoders and the memory know nothing of the file's name: it is added here, where their
// errors leave the loading.
LoadedImage LoadImage(const std::string& fileName, ImageFormat format) {
  const auto imageFile = [&] { return "Image file " + PrintableText(fileName); };
  try {
    return ReadAndDecode(fileName, format);
  } catch (const ImageFormatError& error) {
    throw VarnelError(imageFile() + ", " + error.what());
  } catch (const std::bad_alloc&) {
    // What the loaders do not foresee (a copy, a decoded image next to its file) can still run
    // out of memory: the file is then refused like any image too large to hold.
    throw VarnelError(imageFile() + " is too large to hold in memory");
  }
}

std::string FingerprintLine(const std::string& fileName, const LoadedImage& image) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%lld bytes, CRC-32 0x%08X, SHA-256 ",
                static_cast<long long>(image.length), static_cast<unsigned>(image.crc32));
  return "Image " + PrintableText(fileName) + " (" + ImageFormatName(image.format) +
         "): " + numbers + image.sha256;
}

}  // namespace varnel
