#include "adapter_options.h"

#include <charconv>
#include <string_view>

namespace varnel::uhid {
namespace {

bool ParseCount(std::string_view text, std::uint64_t& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size() && value > 0;
}

// "OFFSET[:MASK]", each decimal or 0x-prefixed hexadecimal; the mask must flip something.
bool ParseFlippedCell(std::string_view text, FlippedCell& cell) {
  const auto number = [](std::string_view digits, std::uint64_t& value) {
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits.remove_prefix(2);
      base = 16;
    }
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return !digits.empty() && status == std::errc() && end == digits.data() + digits.size();
  };
  const std::size_t colon = text.find(':');
  std::uint64_t offset = 0;
  std::uint64_t mask = 0x01;
  if (!number(text.substr(0, colon), offset)) return false;
  if (colon != std::string_view::npos && !number(text.substr(colon + 1), mask)) return false;
  if (mask == 0 || mask > 0xFF) return false;
  cell.offset = static_cast<std::size_t>(offset);
  cell.mask = static_cast<std::uint8_t>(mask);
  return true;
}

}  // namespace

std::optional<AdapterOptions> ParseAdapterOptions(int argc, char** argv, std::string& error) {
  AdapterOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
    std::uint64_t count = 0;
    FlippedCell cell;
    if (option == "--foreign") {
      options.foreignDevices.push_back(ForeignKind::kOtherProduct);
    } else if (option == "--other-vendor") {
      options.foreignDevices.push_back(ForeignKind::kOtherVendor);
    } else if (option == "--half-adapter") {
      options.foreignDevices.push_back(ForeignKind::kHalfAdapter);
    } else if (option == "--no-adapter") {
      options.adapterPresent = false;
    } else if (option == "--realtime") {
      options.realtime = true;
    } else if (!hasValue) {
      error = "missing value or unknown option: " + std::string(option);
      return std::nullopt;
    } else if (option == "--report-length") {
      if (value != "65" && value != "33") {
        error = "report length must be 65 or 33";
        return std::nullopt;
      }
      options.reportLength = value == "65" ? 65 : 33;
      ++i;
    } else if (option == "--unplug-after-writes" || option == "--unplug-during-read" ||
               option == "--short-read" || option == "--adapters" || option == "--faulty-adapter") {
      if (!ParseCount(value, count)) {
        error = std::string(option) + " needs a positive count";
        return std::nullopt;
      }
      if (option == "--unplug-after-writes") options.unplugAfterPacketsWritten = count;
      if (option == "--unplug-during-read") options.unplugDuringRead = count;
      if (option == "--short-read") options.shortRead = count;
      if (option == "--adapters") options.adapterCount = count;
      if (option == "--faulty-adapter") options.faultyAdapter = count;
      ++i;
    } else if (option == "--flip") {
      if (!ParseFlippedCell(value, cell)) {
        error = "--flip needs OFFSET[:MASK], a mask of 1 to 0xff";
        return std::nullopt;
      }
      options.flippedCells.push_back(cell);
      ++i;
    } else if (option == "--dump") {
      options.dumpPath = value;
      ++i;
    } else {
      error = "unknown option: " + std::string(option);
      return std::nullopt;
    }
  }
  if (options.adapterCount > kMostAdapters || options.faultyAdapter > options.adapterCount) {
    error =
        "--adapters takes 1 to " + std::to_string(kMostAdapters) + ", --faulty-adapter one of them";
    return std::nullopt;
  }
  return options;
}

}  // namespace varnel::uhid
