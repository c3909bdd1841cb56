/*
 * Builds HID report descriptors byte by byte for the two collections. Each one is opened with
 * settings shared by its fields, gets one main item per report type, and is closed again. The
 * field settings carry over from one main item to the next, so the order of these steps matters.
 */
#include "report_descriptors.h"
#include "adapter/adapter_identity.h"

#include <stdexcept>

namespace varnel::uhid {
namespace {

// Short items: tag and type in the prefix byte, then 1 or 2 data bytes.
constexpr std::uint8_t kUsagePage = 0x05;
constexpr std::uint8_t kUsage = 0x09;
constexpr std::uint8_t kCollection = 0xA1;
constexpr std::uint8_t kEndCollection = 0xC0;
constexpr std::uint8_t kLogicalMinimum = 0x15;
constexpr std::uint8_t kLogicalMaximum16 = 0x26;
constexpr std::uint8_t kReportSize = 0x75;
constexpr std::uint8_t kReportCount = 0x95;
constexpr std::uint8_t kOutput = 0x91;
constexpr std::uint8_t kFeature = 0xB1;

constexpr std::uint8_t kGenericDesktop = 0x01;
constexpr std::uint8_t kApplication = 0x01;
constexpr std::uint8_t kDataVariableAbsolute = 0x02;
constexpr std::size_t kFeatureDataBytes = 64;

// The count is written with a one-byte item, so 64 becomes 0x40 while 0 and 256 throw.
std::uint8_t CountByte(std::size_t bytes) {
  if (bytes == 0 || bytes > 255) throw std::invalid_argument("report payload must be 1..255 bytes");
  return static_cast<std::uint8_t>(bytes);
}

// Opens an application collection of 8-bit fields with the given top-level usage.
std::vector<std::uint8_t> OpenCollection(std::uint8_t usage) {
  // The maximum of 255 needs the two-byte form, low byte first: the value is read as signed, so a
  // single 0xFF would mean -1.
  return {kUsagePage, kGenericDesktop,   kUsage, usage, kCollection, kApplication, kLogicalMinimum,
          0x00,       kLogicalMaximum16, 0xFF,   0x00,  kReportSize, 0x08};
}

void AppendMain(std::vector<std::uint8_t>& descriptor, std::uint8_t mainItem, std::size_t bytes,
                std::uint8_t usage) {
  // A usage holds for one main item and must be repeated for each, unlike the logical range and
  // the 8-bit size set by OpenCollection().
  descriptor.insert(descriptor.end(), {kReportCount, CountByte(bytes), kUsage, usage, mainItem,
                                       kDataVariableAbsolute});
}

}  // namespace

std::vector<std::uint8_t> DataCollectionDescriptor(std::size_t outputDataBytes) {
  auto descriptor = OpenCollection(adapter::kDataUsage);
  AppendMain(descriptor, kOutput, outputDataBytes, adapter::kDataUsage);
  // Read-back always comes as one 64-byte packet, whatever the output report length.
  AppendMain(descriptor, kFeature, kFeatureDataBytes, adapter::kDataUsage);
  descriptor.push_back(kEndCollection);
  return descriptor;
}

std::vector<std::uint8_t> CommandCollectionDescriptor(std::size_t outputDataBytes) {
  auto descriptor = OpenCollection(adapter::kCommandUsage);
  AppendMain(descriptor, kOutput, outputDataBytes, adapter::kCommandUsage);
  descriptor.push_back(kEndCollection);
  return descriptor;
}

}  // namespace varnel::uhid
