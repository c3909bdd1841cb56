#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace varnel {

// Collects the data records of a hex image file into one flat image that starts at address 0;
// bytes no record gives are FF, as on an erased chip. Records may come in any order and may
// repeat bytes, but never give one address two different values.
class FlatImageBuilder {
 public:
  // imageLimit: the largest image the job can take, in bytes; no record may reach beyond it.
  explicit FlatImageBuilder(int64_t imageLimit) : imageLimit_(imageLimit) {}

  // Throws ImageFormatError naming lineNumber when the bytes lie beyond the limit, overlap
  // earlier bytes with other values, or make an image too large to hold in memory.
  void Place(uint64_t address, std::span<const uint8_t> bytes, int lineNumber);

  std::vector<uint8_t> Take() { return std::move(image_); }

 private:
  int64_t imageLimit_;
  std::vector<uint8_t> image_;
  std::vector<bool> given_;
};

// How a hex format names its end record in the errors of the record loop.
struct EndRecordTexts {
  const char* recordAfterIt;  // "record after the end-of-file record of line " (its number follows)
  const char* missing;        // "no end-of-file record: the file is cut short"
};

// The record loop of the hex formats: splits text into lines, numbered from 1, without their line
// end ("\n" or "\r\n") and trailing blanks, skips blank ones and calls onRecord(lineNumber,
// line) for each other, which returns true for the end record. Throws ImageFormatError for a
// record after the end record and for a text without one (a file cut short).
void ForEachRecord(std::string_view text, const EndRecordTexts& texts,
                   const std::function<bool(int lineNumber, std::string_view line)>& onRecord);

// The bytes that pairs of hexadecimal digits (either case) spell; false for an odd count or any
// other character.
bool DecodeHexPairs(std::string_view digits, std::vector<uint8_t>& bytes);

}  // namespace varnel
