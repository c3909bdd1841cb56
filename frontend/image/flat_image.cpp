/*
 * Provides the steps from hex text to a flat image: ForEachRecord cuts the text into records for a
 * callback, DecodeHexPairs turns digits into bytes, and Place puts bytes at their address. Place
 * and ForEachRecord throw with a line number, while DecodeHexPairs returns false and leaves the
 * error to its caller.
 */
#include "image/flat_image.h"

#include <cstdio>
#include <new>
#include <string>

#include "image/image_format_error.h"

namespace varnel {

namespace {

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void FlatImageBuilder::Place(uint64_t address, std::span<const uint8_t> bytes, int lineNumber) {
  if (bytes.empty()) return;
  const uint64_t limit = static_cast<uint64_t>(imageLimit_);
  // Subtracts rather than adds, since address plus size could wrap around; the first test keeps
  // the subtraction from going below zero. With a limit of 256, address 250 has room for 6 bytes.
  if (address >= limit || bytes.size() > limit - address) {
    throw ImageFormatError(lineNumber, "data at address " + Hex(address) +
                                           " lies beyond the image limit of " +
                                           std::to_string(imageLimit_) + " bytes");
  }
  const size_t end = static_cast<size_t>(address) + bytes.size();
  if (end > image_.size()) {
    try {
      image_.resize(end, 0xFF);
      // Grows in step with image_ and tells an FF that a record gave from the filler, which a
      // later record may still replace.
      given_.resize(end, false);
    } catch (const std::bad_alloc&) {
      throw ImageFormatError(lineNumber, "data at address " + Hex(address) + " makes the image " +
                                             std::to_string(end) +
                                             " bytes, more than this computer can hold in memory");
    }
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t at = static_cast<size_t>(address) + i;
    if (given_[at] && image_[at] != bytes[i]) {
      throw ImageFormatError(
          lineNumber, "data at address " + Hex(at) + " overlaps an earlier record with other data");
    }
    image_[at] = bytes[i];
    given_[at] = true;
  }
}

void ForEachRecord(std::string_view text, const EndRecordTexts& texts,
                   const std::function<bool(int lineNumber, std::string_view line)>& onRecord) {
  int lineNumber = 0;
  int endLine = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    ++lineNumber;
    if (line.empty()) continue;
    // Zero means no end record yet, as lines count from 1. Blank lines after the end record were
    // skipped above and are accepted.
    if (endLine != 0) {
      throw ImageFormatError(lineNumber, texts.recordAfterIt + std::to_string(endLine));
    }
    if (onRecord(lineNumber, line)) endLine = lineNumber;
  }
  if (endLine == 0) throw ImageFormatError(lineNumber + 1, texts.missing);
}

bool DecodeHexPairs(std::string_view digits, std::vector<uint8_t>& bytes) {
  if (digits.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    // The pairs before the bad one stay in bytes, so use them only when the result is true.
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

}  // namespace varnel
