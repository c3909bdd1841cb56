#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/image_format_error.h"
#include "image/intel_hex.h"
#include "image/motorola_srecord.h"

namespace {

// Small enough that a record far out cannot make the fuzzer run out of memory, large enough for
// every extended address form to land inside.
constexpr int64_t kImageLimit = int64_t{1} << 20;

template <typename Decode>
void DecodeAndCheck(Decode decode, std::string_view text) {
  try {
    const auto image = decode(text, kImageLimit);
    if (static_cast<int64_t>(image.size()) > kImageLimit) __builtin_trap();
  } catch (const varnel::ImageFormatError& error) {
    // Every refusal names a line of the file, or the one after its last for a missing end.
    if (error.LineNumber() < 1) __builtin_trap();
  }
}

}  // namespace

// Image files come from the operator's toolchain or from anywhere: any text must be survived.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DecodeAndCheck(varnel::DecodeIntelHex, text);
  DecodeAndCheck(varnel::DecodeMotorolaSRecord, text);
  return 0;
}
