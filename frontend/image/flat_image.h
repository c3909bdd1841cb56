#pragma once

#include <cstdint>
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

  // Throws ImageFormatError naming lineNumber when the bytes lie beyond the limit or overlap
  // earlier bytes with other values.
  void Place(uint64_t address, std::span<const uint8_t> bytes, int lineNumber);

  std::vector<uint8_t> Take() { return std::move(image_); }

 private:
  int64_t imageLimit_;
  std::vector<uint8_t> image_;
  std::vector<bool> given_;
};

// Splits text into lines, numbered from 1, without their line end ("\n" or "\r\n") and trailing
// blanks, and calls onLine(lineNumber, line) for each; stops early when onLine returns false.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (!onLine(++lineNumber, line)) return;
  }
}

// The bytes that pairs of hexadecimal digits (either case) spell; false for an odd count or any
// other character.
bool DecodeHexPairs(std::string_view digits, std::vector<uint8_t>& bytes);

}  // namespace varnel
