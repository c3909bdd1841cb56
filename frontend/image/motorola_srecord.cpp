/*
 * Decodes S-record text into a flat image in one pass over its records. ParseRecord checks each
 * line and splits it into type, address and data; the callback places the data, compares a record
 * count or ends the file. Every data record carries its full address, so what passes from one
 * record to the next is just the image built so far and the number of data records seen.
 */
#include "image/motorola_srecord.h"

#include <cstdio>
#include <span>
#include <string>

#include "image/flat_image.h"
#include "image/image_format_error.h"

namespace varnel {

namespace {

// Address bytes of each record type S0..S9; 0 for the reserved S4.
constexpr size_t kAddressLength[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

struct Record {
  int type = 0;
  uint64_t address = 0;
  std::span<const uint8_t> data;
};

// The returned data is a view into `bytes`, so it lasts only until the next call with the same
// buffer.
Record ParseRecord(std::string_view line, int lineNumber, std::vector<uint8_t>& bytes) {
  if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
    throw ImageFormatError(lineNumber, "not an S-record (it must start with S0 to S9)");
  }
  Record record;
  record.type = line[1] - '0';
  if (record.type == 4) throw ImageFormatError(lineNumber, "S4 is a reserved record type");
  if (!DecodeHexPairs(line.substr(2), bytes)) {
    throw ImageFormatError(lineNumber, "malformed record (it must be pairs of hex digits)");
  }
  if (bytes.empty()) throw ImageFormatError(lineNumber, "malformed record (no byte count)");
  // The byte count covers address, data and checksum but not itself, hence the one added.
  if (bytes.size() != 1u + bytes[0]) {
    throw ImageFormatError(lineNumber, "malformed record (its byte count is " +
                                           std::to_string(bytes[0]) + ", it holds " +
                                           std::to_string(bytes.size() - 1) + ")");
  }
  const size_t addressLength = kAddressLength[record.type];
  // The one added is the checksum, so an S1 record needs a count of at least 3. This check also
  // keeps the data length computed below from wrapping under zero.
  if (bytes[0] < addressLength + 1) {
    throw ImageFormatError(lineNumber, "malformed record (too short for its address)");
  }
  uint8_t sum = 0;
  for (const uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
  // The checksum is the ones' complement of the other bytes, so a good record adds up to FF:
  // S9030000FC gives 03 + 00 + 00 + FC = FF.
  if (sum != 0xFF) {
    char text[64];
    std::snprintf(text, sizeof text, "bad checksum %02X (the record's bytes give %02X)",
                  bytes.back(), static_cast<uint8_t>(0xFF - (sum - bytes.back())));
    throw ImageFormatError(lineNumber, text);
  }
  // The address is big-endian: 01 23 45 in an S2 record builds up as 0x01, 0x0123, 0x012345.
  for (size_t i = 0; i < addressLength; ++i) record.address = record.address << 8 | bytes[1 + i];
  // The two bytes taken off are the count and the checksum. An S1 record with count 5 holds 6
  // bytes, so its data is the 6 - 2 - 2 = 2 bytes from index 3.
  record.data =
      std::span<const uint8_t>(bytes).subspan(1 + addressLength, bytes.size() - 2 - addressLength);
  return record;
}

}  // namespace

std::vector<uint8_t> DecodeMotorolaSRecord(std::string_view text, int64_t imageLimit) {
  static constexpr EndRecordTexts kEndRecordTexts = {
      "record after the end record of line ",
      "no end record (S7, S8 or S9): the file is cut short"};
  FlatImageBuilder image(imageLimit);
  std::vector<uint8_t> bytes;
  uint64_t dataRecords = 0;
  ForEachRecord(text, kEndRecordTexts, [&](int lineNumber, std::string_view line) {
    const Record record = ParseRecord(line, lineNumber, bytes);
    switch (record.type) {
      case 1:
      case 2:
      case 3:
        image.Place(record.address, record.data, lineNumber);
        // A data record counts even when it carries no bytes.
        ++dataRecords;
        return false;
      case 5:
      case 6:
        // In S5 and S6 the address field holds the count itself, so nothing may follow it but the
        // checksum.
        if (!record.data.empty()) {
          throw ImageFormatError(lineNumber, "a record count carries no data");
        }
        // The comparison is with the records so far, so a count of 3 passes only when exactly
        // three data records stand before it, wherever the count record is.
        if (record.address != dataRecords) {
          throw ImageFormatError(lineNumber, "the record count says " +
                                                 std::to_string(record.address) +
                                                 " data records, the file has " +
                                                 std::to_string(dataRecords) + " before it");
        }
        return false;
      case 7:
      case 8:
      case 9:
        return true;
      default:  // S0: a header whose text has no bearing on the image
        return false;
    }
  });
  return image.Take();
}

}  // namespace varnel
