/*
 * Feeds byte strings to ParseReportDescriptor and compares the summary with the expected page,
 * usage and report lengths. One parameterised test serves two tables: descriptors shaped like
 * those of real devices, and malformed ones that are cut short, unbalanced or absurdly large. The
 * expected lengths are worked out by hand from the bytes: bits of a report are added up, rounded
 * up to bytes, and one byte is added for the report id.
 */
#include "report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Builds the oversized cases. For example, 300 feature items of 255 fields with 255 bits come to
// 19,507,500 bits, or about 2.4 million bytes, which the summary must report as 0xFFFF. 100,000
// nested collections check that depth alone does no harm: the one-byte input inside them must
// still be counted.
Bytes Repeat(const Bytes& part, std::size_t times) {
  Bytes all;
  for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct DescriptorCase {
  const char* name;
  Bytes descriptor;
  // Empty only where no collection is ever opened. A descriptor cut off after its first collection
  // has begun still has a summary, with 0 for the kinds of report it did not get to.
  std::optional<ReportDescriptorSummary> expected;  // {usage page, usage, input, output, feature}
};

// GoogleTest finds this function through the argument's namespace and shows the case name in its
// messages; without it the parameter would be dumped as raw bytes.
void PrintTo(const DescriptorCase& item, std::ostream* out) {
  *out << item.name;
}

class ReportDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptor, SummarisesTheFirstTopLevelCollection) {
  const DescriptorCase& item = GetParam();
  // In the "Empty" case the size is 0 and data() may be null, so the parser must not read through
  // the pointer.
  const auto summary = ParseReportDescriptor(item.descriptor.data(), item.descriptor.size());
  // Beyond this line both summaries are present or both are missing, so the early return below
  // also protects the uses of `item.expected`.
  ASSERT_EQ(summary.has_value(), item.expected.has_value());
  if (!summary) return;
  EXPECT_EQ(summary->usagePage, item.expected->usagePage);
  EXPECT_EQ(summary->usage, item.expected->usage);
  EXPECT_EQ(summary->inputReportByteLength, item.expected->inputReportByteLength);
  EXPECT_EQ(summary->outputReportByteLength, item.expected->outputReportByteLength);
  EXPECT_EQ(summary->featureReportByteLength, item.expected->featureReportByteLength);
}

// Input is 8 modifier bits, 8 reserved bits and 6 x 8 key bits: 64 bits, 8 bytes, 9 with the id
// byte. Output is 5 + 3 bits: 1 byte, so 2. Padding has to be counted, or both lengths would come
// out wrong.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Generic Desktop, Keyboard, Application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,  // modifier keys
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   8 x 1 bit input
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,              //   reserved byte
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,  // LEDs
    0x29, 0x05, 0x91, 0x02,                          //   5 x 1 bit output
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,              //   3 bits padding
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,  // key array
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  //   6 x 8 bit input
    0xC0};

// Input is 3 + 5 + 2 x 8 = 24 bits: 3 bytes, so 4 with the id byte. The inner Pointer collection
// must not replace usage 2 of the outer one, and its fields still belong to the same report.
const Bytes kBootMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // Generic Desktop, Mouse, Application
    0x09, 0x01, 0xA1, 0x00,                          //   Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00,  //   buttons
    0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //     3 x 1 bit
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,              //     5 bits padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81,  //   X, Y
    0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,  //     2 x 8 bit relative
    0xC0, 0xC0};

// Size 8 and count 64 are set once and stay in force for the output item too, so input and output
// are both 65.
const Bytes kVendor64 = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // Vendor page 0xFF00, usage 1, Application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02,  // 64-byte input
    0x09, 0x01, 0x91, 0x02,                                                        // 64-byte output
    0xC0};

// The single count of 64 applies to the output and the feature item, giving 65 for both and 0 for
// the input that is not there. These are the lengths FakeInterface has by default.
Bytes AdapterCollection(std::uint8_t usage) {
  return {0x05, 0x01, 0x09, usage, 0xA1, 0x01,  // Generic Desktop, usage 0 or 3, Application
          0x15, 0x00, 0x26, 0xFF,  0x00, 0x75, 0x08,
          0x95, 0x40, 0x09, 0x00,  0x91, 0x02,  // 64-byte output, no report id
          0x09, 0x00, 0xB1, 0x02,               // 64-byte feature
          0xC0};
}

// Bits add up per report id, and the longest report of a kind decides. Id 1 comes to 8 + 2 = 10
// bytes over its two parts, still less than the 32 of id 2, so input is 33; output is 16 + 1 = 17
// and feature 4 + 1 = 5. Adding up all ids would give 43 for input.
const Bytes kWithReportIds = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,  // vendor collection, 8-bit fields
    0x85, 0x01, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02,        // id 1: 8-byte input
    0x85, 0x02, 0x95, 0x20, 0x09, 0x01, 0x81, 0x02,        // id 2: 32-byte input
    0x85, 0x03, 0x95, 0x04, 0x09, 0x01, 0xB1, 0x02,        // id 3: 4-byte feature
    0x85, 0x04, 0x95, 0x10, 0x09, 0x01, 0x91, 0x02,        // id 4: 16-byte output
    0x85, 0x01, 0x95, 0x02, 0x09, 0x01, 0x81, 0x02,        // id 1 again: now 10 bytes
    0xC0};

// A keyboard (report id 1) followed by a consumer control collection (report id 2) whose reports
// are longer: only the first collection counts.
const Bytes kKeyboardThenConsumer = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29,
    0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // 1 byte of modifiers
    0x95, 0x06, 0x75, 0x08, 0x81, 0x00, 0xC0,                          // 6 key bytes
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x03,
    0x75, 0x10, 0x95, 0x10, 0x19, 0x00, 0x2A, 0xFF, 0x03, 0x81, 0x00, 0xC0};

// The values are positional, so their order must match the members of ReportDescriptorSummary.
// Lengths include the id byte even if the descriptor declares no report ids; 0 means there is no
// report of that kind.
ReportDescriptorSummary Summary(std::uint16_t usagePage, std::uint16_t usage, std::uint16_t input,
                                std::uint16_t output, std::uint16_t feature) {
  return {usagePage, usage, input, output, feature};
}

// In the push and pop case, 3 x 1 bit is followed by the restored 64 x 8 bits: 515 bits round up
// to 65 bytes, so 66. The four-byte usage 0x000C0001 holds page 0x0C and usage 1, which overrides
// the page 1 set before it. The long item declares two data bytes, and these must be stepped over
// for the collection after it to be read. The keyboard has 1 + 6 bytes, so 8; the consumer reports
// after it would give 33.
INSTANTIATE_TEST_SUITE_P(
    RealWorldShapes, ReportDescriptor,
    ::testing::Values(
        DescriptorCase{"BootKeyboard", kBootKeyboard, Summary(1, 6, 9, 2, 0)},
        DescriptorCase{"BootMouse", kBootMouse, Summary(1, 2, 4, 0, 0)},
        DescriptorCase{"Vendor64", kVendor64, Summary(0xFF00, 1, 65, 65, 0)},
        DescriptorCase{"AdapterDataCollection", AdapterCollection(0), Summary(1, 0, 0, 65, 65)},
        DescriptorCase{"AdapterCommandCollection", AdapterCollection(3), Summary(1, 3, 0, 65, 65)},
        DescriptorCase{"LargestReportOfEachKindWithReportIds", kWithReportIds,
                       Summary(0xFF00, 1, 33, 17, 5)},
        DescriptorCase{"OnlyTheFirstTopLevelCollectionCounts", kKeyboardThenConsumer,
                       Summary(1, 6, 8, 0, 0)},
        DescriptorCase{"ExtendedUsageCarriesItsOwnPage",
                       {0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95,
                        0x02, 0x81, 0x02, 0xC0},
                       Summary(0x0C, 1, 3, 0, 0)},
        DescriptorCase{"PopRestoresPushedGlobals",
                       {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0xA4,
                        0x75, 0x01, 0x95, 0x03, 0x91, 0x02, 0xB4, 0x91, 0x02, 0xC0},
                       Summary(1, 0, 0, 66, 0)},
        DescriptorCase{"LongItemsAreSkipped",
                       Concat({{0xFE, 0x02, 0x10, 0xAA, 0xBB}, AdapterCollection(3)}),
                       Summary(1, 3, 0, 65, 65)}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

// Descriptors no device should send: the parser must neither crash nor believe absurd lengths.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ReportDescriptor,
    ::testing::Values(DescriptorCase{"Empty", {}, std::nullopt},
                      DescriptorCase{"NoCollection",
                                     {0x05, 0x01, 0x09, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
                                     std::nullopt},
                      DescriptorCase{"TruncatedShortItem",
                                     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95},
                                     Summary(1, 6, 0, 0, 0)},
                      DescriptorCase{"TruncatedFourByteItem",
                                     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x27, 0xFF, 0xFF},
                                     Summary(1, 6, 0, 0, 0)},
                      DescriptorCase{"TruncatedLongItem", {0xFE, 0x10, 0x00, 0x01}, std::nullopt},
                      DescriptorCase{"AbsurdSizeTimesCountSaturates",
                                     {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x91, 0x02, 0xC0},
                                     Summary(1, 0, 0, 0xFFFF, 0)},
                      DescriptorCase{"ManyLargeFieldsSaturate",
                                     Concat({{0x05, 0x01, 0x09, 0x00, 0xA1, 0x01},
                                             Repeat({0x75, 0xFF, 0x95, 0xFF, 0xB1, 0x02}, 300),
                                             {0xC0}}),
                                     Summary(1, 0, 0, 0, 0xFFFF)},
                      DescriptorCase{"FieldsWithoutBitsMakeNoReport",
                                     {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x00,
                                      0xB1, 0x02, 0x75, 0x00, 0x95, 0x40, 0x91, 0x02, 0xC0},
                                     Summary(1, 0, 0, 0, 0)},
                      DescriptorCase{"DeepNesting",
                                     Concat({{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01},
                                             Repeat({0xA1, 0x00}, 100000),
                                             {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}}),
                                     Summary(1, 2, 2, 0, 0)},
                      DescriptorCase{"UnbalancedStackAndCollections",
                                     Concat({{0xC0, 0xC0, 0xB4, 0xB4},
                                             Repeat({0xA4}, 1000),
                                             {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95,
                                              0x01, 0x81, 0x02},
                                             Repeat({0xB4}, 1000),
                                             {0x81, 0x02, 0xC0}}),
                                     Summary(1, 2, 2, 0, 0)}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorlink
