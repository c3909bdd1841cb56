/*
 * Converts a serial number into the bytes a chip gets, and tells how large a number a size and
 * format can hold. SerialBytes silently drops what does not fit, so the store's reader compares
 * the range's last number with LargestSerial before any number is issued. Both treat the format
 * the same way: ASCII digits in base 10 or 16, or else binary bytes.
 */
#include "serial/serial_settings.h"

#include <array>
#include <limits>

namespace varnel::serial {

namespace {

struct FormatName {
  SerialFormat format;
  std::string_view name;
};

constexpr std::array<FormatName, 4> kFormatNames{{{SerialFormat::kLittleEndian, "le"},
                                                  {SerialFormat::kBigEndian, "be"},
                                                  {SerialFormat::kDecimal, "dec"},
                                                  {SerialFormat::kHex, "hex"}}};

// `size` digits of `number` in `base`, most significant first, zero-padded.
std::vector<uint8_t> Digits(uint64_t number, unsigned size, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<uint8_t> digits(size, '0');
  // Fills from the right and stops at 0, leaving the '0' padding in front: 1005 in six decimal
  // digits gives "001005", in three it gives "005".
  for (unsigned i = size; i > 0 && number != 0; --i) {
    digits[i - 1] = static_cast<uint8_t>(kDigits[number % base]);
    number /= base;
  }
  return digits;
}

// The largest number of `digits` digits in `base`; any uint64 when they hold more than that.
uint64_t LargestInDigits(unsigned digits, unsigned base) {
  uint64_t largest = 0;
  for (unsigned i = 0; i < digits; ++i) {
    // Tests before multiplying, since the product could wrap. Eight binary bytes reach the largest
    // uint64 exactly and pass; a ninth byte, or a twentieth decimal digit, saturates.
    if (largest > (std::numeric_limits<uint64_t>::max() - (base - 1)) / base) {
      return std::numeric_limits<uint64_t>::max();
    }
    largest = largest * base + (base - 1);
  }
  return largest;
}

}  // namespace

std::vector<uint8_t> SerialBytes(const SerialSettings& settings, uint64_t number) {
  switch (settings.format) {
    case SerialFormat::kDecimal:
      return Digits(number, settings.size, 10);
    case SerialFormat::kHex:
      return Digits(number, settings.size, 16);
    case SerialFormat::kLittleEndian:
    case SerialFormat::kBigEndian:
      break;
  }
  std::vector<uint8_t> bytes(settings.size, 0);
  // Stops at 8 bytes because shifting a uint64 by 64 or more is undefined; larger sizes keep zeros
  // there. 1005 (0x3ED) in four bytes is ED 03 00 00 little-endian and 00 00 03 ED big-endian.
  for (unsigned i = 0; i < settings.size && i < 8; ++i) {
    const uint8_t byte = static_cast<uint8_t>(number >> (8 * i));
    if (settings.format == SerialFormat::kLittleEndian) {
      bytes[i] = byte;
    } else {
      bytes[settings.size - 1 - i] = byte;
    }
  }
  return bytes;
}

uint64_t LargestSerial(unsigned size, SerialFormat format) {
  switch (format) {
    case SerialFormat::kDecimal:
      return LargestInDigits(size, 10);
    case SerialFormat::kHex:
      return LargestInDigits(size, 16);
    case SerialFormat::kLittleEndian:
    case SerialFormat::kBigEndian:
      break;
  }
  return LargestInDigits(size, 256);
}

std::string_view SerialFormatName(SerialFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  return "?";
}

std::optional<SerialFormat> SerialFormatNamed(std::string_view name) {
  for (const FormatName& entry : kFormatNames) {
    // The match is exact, case included: "LE" is no format.
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

}  // namespace varnel::serial
