/*
 * Feeds small firmware texts to the Intel HEX and Motorola S-record decoders and compares the
 * outcome with a flat image or with a refusal. Ihex and Srec build records with a matching byte
 * count and checksum, which the tests join into whole files; records whose digits, count or
 * checksum must be wrong are literal text or altered after building. Each test walks a table of
 * cases, good ones through ExpectDecodes and bad ones through ExpectFails. Both take the decoder
 * as an argument and pass it the same size limit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/image_format_error.h"
#include "image/intel_hex.h"
#include "image/motorola_srecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 1048576 bytes, so 0xFFFFF is the last address an image may hold and 0x100000 the first refused.
// The limit cases below spell out these numbers and must change with it.
constexpr int64_t kLimit = 1 << 20;

std::string HexBytes(const Bytes& bytes) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char pair[3];
  for (const uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

// One Intel HEX record with a correct byte count and checksum.
std::string Ihex(uint8_t type, uint16_t offset, const Bytes& data = {}) {
  // The count is a single byte, so data of more than 255 bytes would announce a truncated length.
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                 static_cast<uint8_t>(offset), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (const uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
  // The two's complement makes all bytes of the record, checksum included, add up to 0 modulo 256.
  // The end record 00 00 00 01 sums to 1 and so gets FF, giving ":00000001FF".
  bytes.push_back(static_cast<uint8_t>(-sum));
  return ":" + HexBytes(bytes) + "\n";
}

// One S-record with the address length of its type, a correct byte count and checksum.
std::string Srec(int type, uint64_t address, const Bytes& data = {}) {
  // Indexed by the record type, which must be 0 to 9. The reserved type 4 has no address length,
  // so its case is written as literal text instead.
  static constexpr int kAddressLength[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  // Unlike the Intel count, this one covers the address, the data and the checksum byte: an S1
  // record with 2 data bytes announces 2 + 2 + 1 = 5.
  Bytes bytes = {static_cast<uint8_t>(kAddressLength[type] + data.size() + 1)};
  // Most significant byte first; address bits above the type's length are dropped.
  for (int i = kAddressLength[type] - 1; i >= 0; --i) {
    bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (const uint8_t byte : bytes) sum = static_cast<uint8_t>(sum + byte);
  // One's complement here, not two's: an S9 record with address 0 holds 03 00 00, sums to 3 and
  // ends in FC.
  bytes.push_back(static_cast<uint8_t>(~sum));
  return "S" + std::to_string(type) + HexBytes(bytes) + "\n";
}

// An image of `size` FF bytes with the given runs written into it.
Bytes Image(size_t size, std::initializer_list<std::pair<size_t, Bytes>> runs) {
  // The size must reach past the end of the last run, because the copy below overwrites bytes and
  // never grows the image.
  Bytes image(size, 0xFF);
  for (const auto& [address, bytes] : runs) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(address));
  }
  return image;
}

struct GoodCase {
  const char* name;
  std::string text;
  Bytes image;
};

struct BadCase {
  const char* name;
  std::string text;
  // Counted from 1, with blank lines included.
  int line;
  const char* message;  // a part of the error's text
};

template <typename Decode>
void ExpectDecodes(const GoodCase& c, Decode decode) {
  SCOPED_TRACE(c.name);
  // Vector equality also checks the length, so an image that ends too early or carries trailing
  // fill fails.
  EXPECT_EQ(decode(c.text, kLimit), c.image);
}

template <typename Decode>
void ExpectFails(const BadCase& c, Decode decode) {
  SCOPED_TRACE(c.name);
  try {
    decode(c.text, kLimit);
    // Reached only when the decoder returns. An exception of another type is not caught here and
    // fails the test through the framework.
    ADD_FAILURE() << "decoded without an error";
  } catch (const varnel::ImageFormatError& error) {
    EXPECT_EQ(error.LineNumber(), c.line) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the line number.
    EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
        << error.what();
  }
}

const std::string kIhexEnd = Ihex(0x01, 0);

TEST(IntelHex, DecodesEveryRecordTypeIntoAFlatImage) {
  // An image starts at address 0 and ends after the highest byte written. The two address records
  // scale differently: linear 0x0001 is shifted by 16 bits, so offset 2 lands at 0x10002, while
  // segment 0x1000 is multiplied by 16, so offset 0x10 lands at 0x10010.
  const GoodCase cases[] = {
      {"a published record", ":10010000214601360121470136007EFE09D2190140\n:00000001FF\n",
       Image(0x110, {{0x100,
                      {0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09,
                       0xD2, 0x19, 0x01}}})},
      {"gap filled with FF, records out of order",
       Ihex(0, 6, {7, 8}) + Ihex(0, 0, {1, 2}) + kIhexEnd, Image(8, {{0, {1, 2}}, {6, {7, 8}}})},
      {"extended linear address",
       Ihex(0, 0, {1}) + Ihex(0x04, 0, {0x00, 0x01}) + Ihex(0, 0x0002, {0xAA, 0xBB}) + kIhexEnd,
       Image(0x10004, {{0, {1}}, {0x10002, {0xAA, 0xBB}}})},
      {"extended segment address", Ihex(0x02, 0, {0x10, 0x00}) + Ihex(0, 0x0010, {0x55}) + kIhexEnd,
       Image(0x10011, {{0x10010, {0x55}}})},
      // Segment 0x1000 starts at 0x10000; its offsets run to 0xFFFF and wrap to its start.
      {"offsets wrap within the 64 KiB segment",
       Ihex(0x02, 0, {0x10, 0x00}) +
           Ihex(0, 0xFFF8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) + kIhexEnd,
       Image(0x20000,
             {{0x1FFF8, {1, 2, 3, 4, 5, 6, 7, 8}}, {0x10000, {9, 10, 11, 12, 13, 14, 15, 16}}})},
      {"linear offsets run on past 64 KiB",
       Ihex(0x04, 0, {0x00, 0x01}) + Ihex(0, 0xFFFE, {1, 2, 3}) + kIhexEnd,
       Image(0x20001, {{0x1FFFE, {1, 2, 3}}})},
      {"linear base set back to 0",
       Ihex(0x04, 0, {0, 1}) + Ihex(0, 0, {9}) + Ihex(0x04, 0, {0, 0}) + Ihex(0, 1, {8}) + kIhexEnd,
       Image(0x10001, {{1, {8}}, {0x10000, {9}}})},
      {"start records accepted and ignored",
       Ihex(0x03, 0, {0x12, 0x34, 0x56, 0x78}) + Ihex(0, 0, {1}) +
           Ihex(0x05, 0, {0, 0, 0x01, 0x00}) + kIhexEnd,
       Image(1, {{0, {1}}})},
      {"the same bytes twice", Ihex(0, 0, {1, 2, 3}) + Ihex(0, 1, {2, 3}) + kIhexEnd,
       Image(3, {{0, {1, 2, 3}}})},
      {"lower case, CRLF, blank lines and trailing blanks",
       ":0200000001aB52\r\n\r\n:00000001ff  \r\n\n", Image(2, {{0, {0x01, 0xAB}}})},
      {"end record alone: an empty image", kIhexEnd, Bytes{}},
  };
  for (const GoodCase& c : cases) ExpectDecodes(c, varnel::DecodeIntelHex);
}

TEST(IntelHex, RefusesABadFileNamingTheLine) {
  const std::string data = Ihex(0, 0, {1, 2});
  std::string badChecksum = Ihex(0, 2, {3});
  // The last character is the newline, so this is the low digit of the checksum. Replacing it by
  // another valid digit leaves the checksum as the only fault: here FA becomes F0.
  char& digit = badChecksum[badChecksum.size() - 2];
  digit = digit == '0' ? '1' : '0';
  const BadCase cases[] = {
      {"bad checksum", data + badChecksum + kIhexEnd, 2, "bad checksum"},
      {"no colon", data + "0100000001FE\n" + kIhexEnd, 2, "does not start with ':'"},
      {"odd number of digits", data + ":0100000001F\n" + kIhexEnd, 2, "pairs of hex digits"},
      {"not a hex digit", ":01000000G1FE\n" + kIhexEnd, 1, "pairs of hex digits"},
      {"too short for a record", ":0000\n" + kIhexEnd, 1, "too short"},
      {"byte count differs from the data", ":0200000001E0\n" + kIhexEnd, 1,
       "byte count is 2, it holds 1"},
      {"unknown record type", data + Ihex(0x06, 0, {1}) + kIhexEnd, 2, "unknown record type 06"},
      {"address record of the wrong length", Ihex(0x04, 0, {1}) + kIhexEnd, 1,
       "must carry 2 data bytes"},
      {"end record with data", Ihex(0x01, 0, {1}), 1, "must carry 0 data bytes"},
      {"record after the end", data + kIhexEnd + "\n" + data, 4,
       "after the end-of-file record of line 2"},
      {"no end record", data + data + "\n", 4, "no end-of-file record"},
      {"empty file", "", 1, "no end-of-file record"},
      {"overlap with other data", data + Ihex(0, 1, {9}) + kIhexEnd, 2,
       "address 0x1 overlaps an earlier record"},
      {"beyond the image limit", Ihex(0x04, 0, {0x00, 0x10}) + Ihex(0, 0, {1}) + kIhexEnd, 2,
       "address 0x100000 lies beyond the image limit of 1048576 bytes"},
      {"straddling the image limit",
       Ihex(0x04, 0, {0x00, 0x0F}) + Ihex(0, 0xFFFF, {1, 2}) + kIhexEnd, 2,
       "beyond the image limit"},
  };
  for (const BadCase& c : cases) ExpectFails(c, varnel::DecodeIntelHex);
}

const std::string kSrecEnd = Srec(9, 0);

TEST(MotorolaSRecord, DecodesEveryRecordTypeIntoAFlatImage) {
  // Only S1, S2 and S3 put bytes into the image. The S0 text leaves no trace, S5 and S6 must match
  // the number of data records so far, and the address in an end record is ignored: 0x12345678
  // lies far beyond the limit and is still accepted.
  const GoodCase cases[] = {
      {"published header and data records",
       "S00F000068656C6C6F202020202000003C\n"
       "S11F00007C0802A6900100049421FFF07C6C1B787C8C23783C6000003863000026\n"
       "S5030001FB\nS9030000FC\n",
       Image(28, {{0, {0x7C, 0x08, 0x02, 0xA6, 0x90, 0x01, 0x00, 0x04, 0x94, 0x21,
                       0xFF, 0xF0, 0x7C, 0x6C, 0x1B, 0x78, 0x7C, 0x8C, 0x23, 0x78,
                       0x3C, 0x60, 0x00, 0x00, 0x38, 0x63, 0x00, 0x00}}})},
      {"S1, S2 and S3 addresses with gaps",
       Srec(1, 2, {1}) + Srec(2, 0x010000, {2}) + Srec(3, 0x00010004, {3, 4}) + kSrecEnd,
       Image(0x10006, {{2, {1}}, {0x10000, {2}}, {0x10004, {3, 4}}})},
      {"S2 data ended by S8", Srec(2, 5, {0xAB}) + Srec(8, 0x000100), Image(6, {{5, {0xAB}}})},
      {"S3 data ended by S7, S6 count",
       Srec(3, 0, {1, 2}) + Srec(3, 3, {4}) + Srec(6, 2) + Srec(7, 0x12345678),
       Image(4, {{0, {1, 2}}, {3, {4}}})},
      {"the same bytes twice", Srec(1, 0, {1, 2}) + Srec(1, 1, {2}) + kSrecEnd,
       Image(2, {{0, {1, 2}}})},
      {"lower-case digits, CRLF and blank lines", "S1050000abcd82\r\n\r\n" + kSrecEnd,
       Image(2, {{0, {0xAB, 0xCD}}})},
      {"end record alone: an empty image", kSrecEnd, Bytes{}},
  };
  for (const GoodCase& c : cases) ExpectDecodes(c, varnel::DecodeMotorolaSRecord);
}

TEST(MotorolaSRecord, RefusesABadFileNamingTheLine) {
  const std::string data = Srec(1, 0, {1, 2});
  std::string badChecksum = Srec(1, 2, {3});
  // As in the Intel test, only the low checksum digit before the newline changes, here from F6 to
  // F0.
  char& digit = badChecksum[badChecksum.size() - 2];
  digit = digit == '0' ? '1' : '0';
  // Byte counts are checked against what follows them: "S1050000AB4F" announces 5 but holds 00 00
  // AB 4F. An S3 record needs at least 5, four address bytes and the checksum, so a count of 3 is
  // too short even though it matches its line.
  const BadCase cases[] = {
      {"bad checksum", data + badChecksum + kSrecEnd, 2, "bad checksum"},
      {"not an S-record", data + ":00000001FF\n" + kSrecEnd, 2, "must start with S0 to S9"},
      {"lower-case s", "s1050000ABCD82\n" + kSrecEnd, 1, "must start with S0 to S9"},
      {"reserved S4", "S4030000FC\n" + kSrecEnd, 1, "S4 is a reserved record type"},
      {"odd number of digits", "S10400000\n" + kSrecEnd, 1, "pairs of hex digits"},
      {"not a hex digit", "S1040000ZZ00\n" + kSrecEnd, 1, "pairs of hex digits"},
      {"type only", "S1\n" + kSrecEnd, 1, "no byte count"},
      {"byte count differs from the data", "S1050000AB4F\n" + kSrecEnd, 1,
       "byte count is 5, it holds 4"},
      {"too short for its address", "S3030000FC\n" + kSrecEnd, 1, "too short for its address"},
      {"wrong record count", data + data + Srec(5, 3) + kSrecEnd, 3,
       "the record count says 3 data records, the file has 2"},
      {"record count with data", data + Srec(5, 1, {0}) + kSrecEnd, 2, "carries no data"},
      {"record after the end", data + kSrecEnd + data, 3, "after the end record of line 2"},
      {"no end record", data + "\n", 3, "no end record"},
      {"empty file", "", 1, "no end record"},
      {"overlap with other data", data + Srec(1, 1, {7}) + kSrecEnd, 2,
       "address 0x1 overlaps an earlier record"},
      {"beyond the image limit", Srec(3, 0xFFFFFFFF, {1}) + kSrecEnd, 1,
       "address 0xFFFFFFFF lies beyond the image limit of 1048576 bytes"},
  };
  for (const BadCase& c : cases) ExpectFails(c, varnel::DecodeMotorolaSRecord);
}

}  // namespace
