#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::serial {

// How a number is written into the chip: binary in either byte order, or ASCII digits
// zero-padded to the size (hex in capitals).
enum class SerialFormat { kLittleEndian, kBigEndian, kDecimal, kHex };  // le, be, dec, hex

// What a store's settings say: where the number goes, how it is written, and the range this
// bench may issue.
struct SerialSettings {
  uint64_t address = 0;  // byte offset in the image as sent
  unsigned size = 0;     // 1..16 bytes
  SerialFormat format = SerialFormat::kLittleEndian;
  uint64_t first = 0, last = 0, step = 1;  // inclusive range, increment

  bool operator==(const SerialSettings&) const = default;
};

inline constexpr unsigned kMaxSerialSize = 16;

// The bytes that stand for `number` at settings.address (size bytes; dec/hex zero-padded ASCII).
// A number too large for the size and format keeps only its low bytes or digits: the store
// refuses a range that does not fit, so its numbers always do.
std::vector<uint8_t> SerialBytes(const SerialSettings& settings, uint64_t number);

// The largest number that `size` bytes hold in `format`.
uint64_t LargestSerial(unsigned size, SerialFormat format);

// The format's name in a store ("le", "be", "dec", "hex"), and back.
std::string_view SerialFormatName(SerialFormat format);
std::optional<SerialFormat> SerialFormatNamed(std::string_view name);

}  // namespace varnel::serial
