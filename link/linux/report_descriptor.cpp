/*
 * Walks a HID report descriptor item by item and sums up its first top-level collection: usage,
 * usage page and the longest report of each kind. Parser::Run decodes each item and hands it to
 * Apply, which updates the running global values, remembers the pending usage or acts on a main
 * item. Fields add their bits to a table by kind and report id, and the byte lengths are worked
 * out from it once the walk ends. A Parser carries its state from item to item, so each descriptor
 * needs a fresh one.
 */
#include "report_descriptor.h"

#include <algorithm>
#include <array>

namespace quorlink {

namespace {

// Item types and tags of the short item prefix (tag in bits 7-4, type in 3-2, size in 1-0).
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
// Tag values repeat between item types: 0x8 is an input field here and a report id among the
// globals, so a tag means something only together with its type.
enum MainTag : std::uint8_t {
  kInput = 0x8,
  kOutput = 0x9,
  kCollection = 0xA,
  kFeature = 0xB,
  kEndCollection = 0xC
};
enum GlobalTag : std::uint8_t {
  kUsagePage = 0x0,
  kReportSize = 0x7,
  kReportId = 0x8,
  kReportCount = 0x9,
  kPush = 0xA,
  kPop = 0xB
};
enum LocalTag : std::uint8_t { kUsage = 0x0 };
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// No report can be longer than the 16-bit length fields say, so bit counts stop growing here.
constexpr std::uint64_t kBitCeiling = 8ull * 0x10000;
constexpr std::size_t kGlobalStackDepth = 16;

struct GlobalState {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

enum ReportKind { kInputReport, kOutputReport, kFeatureReport, kReportKinds };

// Data bits per report id and kind; fixed size whatever the descriptor says.
struct ReportBits {
  std::array<std::array<std::uint64_t, 256>, kReportKinds> bits{};
  std::array<bool, kReportKinds> present{};

  // Fields sharing a report id lie in the same report, so their bits add up. Both operands stay at
  // or below kBitCeiling, so the sum cannot overflow.
  void Add(ReportKind kind, std::uint8_t reportId, std::uint64_t fieldBits) {
    std::uint64_t& total = bits[kind][reportId];
    total = std::min(kBitCeiling, total + fieldBits);
    present[kind] = true;
  }

  // The largest report decides, plus one byte for the id: 512 data bits give 1 + (512 + 7) / 8 =
  // 65. A total at the ceiling would give 65537, hence the clamp to 0xFFFF.
  std::uint16_t ByteLength(ReportKind kind) const {
    if (!present[kind]) return 0;
    const std::uint64_t largest = *std::max_element(bits[kind].begin(), bits[kind].end());
    const std::uint64_t bytes = 1 + (largest + 7) / 8;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes, 0xFFFF));
  }
};

// Least significant byte first: 0x34 0x12 becomes 0x1234. No data bytes give 0; Run passes at most
// 4, so the shift stays below 32.
std::uint32_t ItemValue(const std::uint8_t* data, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return value;
}

class Parser {
 public:
  std::optional<ReportDescriptorSummary> Run(const std::uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    while (position < size && !firstCollectionClosed_) {
      const std::uint8_t prefix = data[position];
      // Tested before the short decoding, which would take 0xFE for a reserved item with two data
      // bytes.
      if (prefix == kLongItemPrefix) {
        // Long items carry nothing we use: skip prefix, size, tag and data.
        if (size - position < 3) break;
        const std::size_t itemLength = 3 + static_cast<std::size_t>(data[position + 1]);
        if (size - position < itemLength) break;
        position += itemLength;
        continue;
      }
      // Size code 3 means four bytes. For example, 0x95 0x40 has size 1, type 1 and tag 9: report
      // count 64.
      const std::size_t dataSize = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
      // Subtracting from size, rather than adding to position, avoids wraparound. A truncated item
      // ends the walk, but what was gathered before it still counts.
      if (size - position - 1 < dataSize) break;
      const std::uint32_t value = ItemValue(data + position + 1, dataSize);
      Apply(static_cast<std::uint8_t>((prefix >> 2) & 0x3), static_cast<std::uint8_t>(prefix >> 4),
            value, dataSize);
      position += 1 + dataSize;
    }
    if (!firstCollectionOpened_) return std::nullopt;
    summary_.inputReportByteLength = reports_.ByteLength(kInputReport);
    summary_.outputReportByteLength = reports_.ByteLength(kOutputReport);
    summary_.featureReportByteLength = reports_.ByteLength(kFeatureReport);
    return summary_;
  }

 private:
  void Apply(std::uint8_t type, std::uint8_t tag, std::uint32_t value, std::size_t dataSize) {
    switch (type) {
      case kMain:
        ApplyMain(tag);
        // Usages belong to the next main item only; they are cleared after ApplyMain because a
        // collection reads them there.
        usages_.clear();
        break;
      case kGlobal:
        ApplyGlobal(tag, value);
        break;
      case kLocal:
        if (tag == kUsage) usages_.Add(value, dataSize);
        break;
      default:
        break;  // reserved item type
    }
  }

  void ApplyMain(std::uint8_t tag) {
    switch (tag) {
      case kCollection:
        if (depth_ == 0 && !firstCollectionOpened_) {
          firstCollectionOpened_ = true;
          summary_.usagePage = usages_.PageOf(global_.usagePage);
          summary_.usage = usages_.first;
        }
        ++depth_;
        break;
      case kEndCollection:
        // An unmatched end is ignored, so depth_ cannot drop below zero.
        if (depth_ == 0) break;
        --depth_;
        if (depth_ == 0 && firstCollectionOpened_) firstCollectionClosed_ = true;
        break;
      case kInput:
        AddField(kInputReport);
        break;
      case kOutput:
        AddField(kOutputReport);
        break;
      case kFeature:
        AddField(kFeatureReport);
        break;
      default:
        break;
    }
  }

  void ApplyGlobal(std::uint8_t tag, std::uint32_t value) {
    switch (tag) {
      case kUsagePage:
        global_.usagePage = value;
        break;
      case kReportSize:
        global_.reportSize = value;
        break;
      case kReportId:
        global_.reportId = static_cast<std::uint8_t>(value);
        break;
      case kReportCount:
        global_.reportCount = value;
        break;
      case kPush:
        if (stackDepth_ < stack_.size()) stack_[stackDepth_++] = global_;
        break;
      case kPop:
        if (stackDepth_ > 0) global_ = stack_[--stackDepth_];
        break;
      default:
        break;
    }
  }

  // Only the first top-level collection's fields count, and a field without bits makes no report.
  void AddField(ReportKind kind) {
    if (depth_ == 0 || !firstCollectionOpened_) return;
    // Widened before multiplying: the product of two 32-bit values can exceed 32 bits but fits in
    // 64.
    const std::uint64_t fieldBits =
        static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
    if (fieldBits == 0) return;
    reports_.Add(kind, global_.reportId, std::min(fieldBits, kBitCeiling));
  }

  // The usages given since the last main item; a collection takes the first one.
  struct PendingUsages {
    bool present = false;
    std::uint16_t first = 0;
    std::uint16_t firstPage = 0;
    bool firstHasPage = false;

    void Add(std::uint32_t value, std::size_t dataSize) {
      if (present) return;
      present = true;
      first = static_cast<std::uint16_t>(value & 0xFFFF);
      // Four data bytes carry their own page in the upper half: 0x00010002 is usage 2 on page 1,
      // whatever the current usage page.
      firstHasPage = dataSize == 4;
      firstPage = static_cast<std::uint16_t>(value >> 16);
    }
    std::uint16_t PageOf(std::uint32_t currentPage) const {
      return firstHasPage ? firstPage : static_cast<std::uint16_t>(currentPage);
    }
    void clear() { *this = PendingUsages{}; }
  };

  ReportDescriptorSummary summary_;
  GlobalState global_;
  std::array<GlobalState, kGlobalStackDepth> stack_{};
  std::size_t stackDepth_ = 0;
  PendingUsages usages_;
  ReportBits reports_;
  std::size_t depth_ = 0;
  bool firstCollectionOpened_ = false;
  bool firstCollectionClosed_ = false;
};

}  // namespace

std::optional<ReportDescriptorSummary> ParseReportDescriptor(const std::uint8_t* data,
                                                             std::size_t size) {
  if (data == nullptr) return std::nullopt;
  Parser parser;
  return parser.Run(data, size);
}

}  // namespace quorlink
