/*
 * Decodes Intel HEX text into a flat image in one pass over its records. Each line is checked and
 * split by ParseRecord; the callback then places its data in the image builder, changes the
 * addressing or ends the file, returning true for the end-of-file record alone. The addressing
 * outlives the record that sets it: it holds for all data records that follow, until the next
 * extended address record replaces it.
 */
#include "image/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "image/flat_image.h"
#include "image/image_format_error.h"

namespace varnel {

namespace {

enum RecordType : uint8_t {
  kData = 0x00,
  kEndOfFile = 0x01,
  kExtendedSegmentAddress = 0x02,
  kStartSegmentAddress = 0x03,
  kExtendedLinearAddress = 0x04,
  kStartLinearAddress = 0x05,
};

// Byte count, address (2), type, checksum.
constexpr size_t kRecordOverhead = 5;

struct Record {
  uint8_t type = 0;
  uint16_t offset = 0;
  std::span<const uint8_t> data;
};

// Needs a non-empty line, as it looks at the first character at once. The returned data is a view
// into `bytes`, which the next call with the same buffer overwrites, so a record must be used up
// before the next line is parsed.
Record ParseRecord(std::string_view line, int lineNumber, std::vector<uint8_t>& bytes) {
  if (line.front() != ':') {
    throw ImageFormatError(lineNumber, "not an Intel HEX record (it does not start with ':')");
  }
  if (!DecodeHexPairs(line.substr(1), bytes)) {
    throw ImageFormatError(lineNumber, "malformed record (it must be pairs of hex digits)");
  }
  if (bytes.size() < kRecordOverhead) {
    throw ImageFormatError(lineNumber, "malformed record (too short for a record)");
  }
  // The byte count covers the data alone: ":00000001FF" decodes to five bytes with a count of 0,
  // and 5 + 0 matches.
  if (bytes.size() != kRecordOverhead + bytes[0]) {
    throw ImageFormatError(lineNumber, "malformed record (its byte count is " +
                                           std::to_string(bytes[0]) + ", it holds " +
                                           std::to_string(bytes.size() - kRecordOverhead) + ")");
  }
  // The checksum is the two's complement of the other bytes, so a good record adds up to 0 modulo
  // 256: 02 00 00 04 FF FF FC gives 0x300, whose low byte is 0.
  uint8_t sum = 0;
  for (const uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
  if (sum != 0) {
    char text[64];
    // Taking the surplus off the stored checksum gives the right one: a stored FD that leaves a
    // sum of 1 should have been FC.
    std::snprintf(text, sizeof text, "bad checksum %02X (the record's bytes give %02X)",
                  bytes.back(), static_cast<uint8_t>(bytes.back() - sum));
    throw ImageFormatError(lineNumber, text);
  }
  Record record;
  record.offset = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  record.data = std::span<const uint8_t>(bytes).subspan(4, bytes[0]);
  return record;
}

// Callers index the data right after this check, so the exact length also keeps those reads within
// the record.
void ExpectDataLength(const Record& record, size_t length, int lineNumber) {
  if (record.data.size() != length) {
    char text[80];
    std::snprintf(text, sizeof text, "record type %02X must carry %zu data bytes, not %zu",
                  record.type, length, record.data.size());
    throw ImageFormatError(lineNumber, text);
  }
}

// Where data records land: under an extended segment address their offsets wrap within the 64 KiB
// segment, under an extended linear address (or none) they run on.
struct Addressing {
  uint64_t base = 0;
  bool segmented = false;
};

// Splits a record that crosses the end of its segment: offset FFFE with four bytes puts two at
// base + FFFE and the other two at base. In every other case beforeWrap is the whole length and
// the second Place gets an empty span.
void PlaceData(FlatImageBuilder& image, const Addressing& addressing, const Record& record,
               int lineNumber) {
  constexpr size_t kSegmentSize = 0x10000;
  const size_t beforeWrap = addressing.segmented
                                ? std::min(record.data.size(), kSegmentSize - record.offset)
                                : record.data.size();
  image.Place(addressing.base + record.offset, record.data.first(beforeWrap), lineNumber);
  image.Place(addressing.base, record.data.subspan(beforeWrap), lineNumber);
}

}  // namespace

std::vector<uint8_t> DecodeIntelHex(std::string_view text, int64_t imageLimit) {
  static constexpr EndRecordTexts kEndRecordTexts = {
      "record after the end-of-file record of line ",
      "no end-of-file record: the file is cut short"};
  FlatImageBuilder image(imageLimit);
  std::vector<uint8_t> bytes;
  Addressing addressing;
  ForEachRecord(text, kEndRecordTexts, [&](int lineNumber, std::string_view line) {
    const Record record = ParseRecord(line, lineNumber, bytes);
    switch (record.type) {
      case kData:
        PlaceData(image, addressing, record, lineNumber);
        return false;
      case kEndOfFile:
        ExpectDataLength(record, 0, lineNumber);
        return true;
      case kExtendedSegmentAddress:
        ExpectDataLength(record, 2, lineNumber);
        // The big-endian segment value counts units of 16 bytes, so 1000 gives base 0x10000.
        addressing = {static_cast<uint64_t>(record.data[0] << 8 | record.data[1]) << 4, true};
        return false;
      case kExtendedLinearAddress:
        ExpectDataLength(record, 2, lineNumber);
        // The value is the upper half of a 32-bit address: 0800 gives base 0x08000000. Widening
        // before the shift keeps values from 8000 up out of the sign bit of an int.
        addressing = {static_cast<uint64_t>(record.data[0] << 8 | record.data[1]) << 16, false};
        return false;
      case kStartSegmentAddress:
      case kStartLinearAddress:
        ExpectDataLength(record, 4, lineNumber);
        return false;
    }
    // Reached only by a type that no case lists, since each case returns; the type is a raw byte
    // from the file and can hold any value.
    char what[48];
    std::snprintf(what, sizeof what, "unknown record type %02X", record.type);
    throw ImageFormatError(lineNumber, what);
  });
  return image.Take();
}

}  // namespace varnel
