/*
 * Turns a comma-separated list of key=value items into a VirtualBusSetup. ParseVirtualBusSetup()
 * cuts the text into items for one Parser, whose Read() applies bus-wide keys at once and stores
 * the keys of single adapters. After the last item, Finish() creates the adapters and applies the
 * stored keys, so a key may stand before the adapter count it depends on. A failing step puts a
 * message in the caller's error string and ends the parse without a result.
 */
#include "virtual_bus_setup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace sim {
namespace {

// The timing model's default: one full-speed USB frame per report.
constexpr std::chrono::microseconds kFullSpeedFrame{1000};

// Strips an optional binary suffix and lets strtoull in base 0 read the rest, so a 0x prefix
// works. K, M and G are not hex digits and cannot be mistaken for part of the number: "0x10K"
// gives 16 * 1024 = 16384.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t scale = 1;
  if (text.back() == 'K' || text.back() == 'k') scale = std::uint64_t{1} << 10;
  if (text.back() == 'M' || text.back() == 'm') scale = std::uint64_t{1} << 20;
  if (text.back() == 'G' || text.back() == 'g') scale = std::uint64_t{1} << 30;
  if (scale != 1) text.remove_suffix(1);
  const std::string digits(text);
  // strtoull would accept a minus sign and wrap the value, turning -1 into the largest number. A
  // lone suffix such as "K" leaves no digits and fails here too.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
  // errno catches a value beyond 64 bits, the end pointer trailing characters as in "12x".
  if (errno != 0 || end != digits.c_str() + digits.size()) return std::nullopt;
  // Dividing the limit avoids the overflow that the product could have: with G, values up to 2^34
  // - 1 pass.
  if (value > std::numeric_limits<std::uint64_t>::max() / scale) return std::nullopt;
  return value * scale;
}

// "a:b" into two numbers; b is optional when a default is given.
bool ParsePair(std::string_view text, std::uint64_t& first, std::uint64_t& second,
               std::optional<std::uint64_t> defaultSecond) {
  const std::size_t colon = text.find(':');
  const auto a = ParseNumber(text.substr(0, colon));
  // The default stands in only when there is no colon: "5:" has an empty second part, which does
  // not parse, so it fails even where a default is given.
  const auto b =
      colon == std::string_view::npos ? defaultSecond : ParseNumber(text.substr(colon + 1));
  if (!a || !b) return false;
  first = *a;
  second = *b;
  return true;
}

// One key of one adapter, kept until every adapter is known.
struct AdapterItem {
  std::string key;
  std::string value;
  std::uint64_t adapter = 0;  // 1 = the first; 0: every adapter that `adapters` makes
};

// Carries the state that spans items. One Parser serves one text: Read() for each item in turn,
// then Finish() once. It refers to the caller's error string, which must outlive it.
class Parser {
 public:
  explicit Parser(std::string& error) : error_(error) {}

  // Bus-wide keys take effect at once; the keys of one adapter wait for Finish().
  bool Read(std::string_view item, VirtualBusSetup& setup) {
    // Only the first '=' splits, so a value may contain more of them. An item without '=' is a key
    // with an empty value, which flags and delay-us accept.
    const std::size_t equals = item.find('=');
    std::string_view key = item.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    std::uint64_t adapter = 0;
    if (const std::size_t at = key.find('@'); at != std::string_view::npos) {
      const auto number = ParseNumber(key.substr(at + 1));
      // Adapters count from 1. A stored 0 marks a key without @N, so "flip@0" must not get through
      // and reach every adapter.
      if (!number || *number == 0) {
        error_ = "bad adapter number in '" + std::string(key) + "'";
        return false;
      }
      adapter = *number;
      key = key.substr(0, at);
    }
    if (IsAdapterKey(key)) {
      // The files are the first adapter's unless another is named.
      if (adapter == 0 && (key == "memory-dump" || key == "protocol-log")) adapter = 1;
      items_.push_back({std::string(key), std::string(value), adapter});
      return true;
    }
    if (adapter != 0 && IsBusKey(key)) {
      error_ = "'" + std::string(key) + "' is for the whole bus, not one adapter";
      return false;
    }
    return ApplyToBus(key, value, setup);
  }

  // Makes the adapters and gives each the keys that are its own.
  bool Finish(VirtualBusSetup& setup) {
    setup.adapters.assign(adapterCount_, AdapterSetup{});
    // Shared keys go first and keys with @N second, whatever their order in the text, so an
    // adapter's own value wins: "memory@1=2M,memory=1M" leaves adapter 1 with 2M. The keys that
    // append, flip and stick, add up instead.
    for (const AdapterItem& item : items_) {
      if (item.adapter != 0) continue;
      for (AdapterSetup& adapter : setup.adapters) {
        if (!ApplyToAdapter(item.key, item.value, adapter)) return false;
      }
    }
    // Added after the shared keys were handed out, so this adapter keeps the defaults except for
    // keys that name it. With "adapters=2,second-adapter" it is number 3 and takes "flip@3=5".
    if (secondAdapter_) setup.adapters.push_back({});
    for (const AdapterItem& item : items_) {
      if (item.adapter == 0) continue;
      if (item.adapter > setup.adapters.size()) {
        error_ = "no adapter " + std::to_string(item.adapter) + " for '" + item.key + "@" +
                 std::to_string(item.adapter) + "'";
        return false;
      }
      if (!ApplyToAdapter(item.key, item.value, setup.adapters[item.adapter - 1])) return false;
    }
    return true;
  }

 private:
  static bool IsAdapterKey(std::string_view key) {
    // A key listed here also needs a branch in ApplyToAdapter(): without one, any numeric value
    // would be accepted and do nothing.
    static constexpr std::string_view kKeys[] = {"no-adapter",
                                                 "unopenable",
                                                 "command-first",
                                                 "flip",
                                                 "stick",
                                                 "report-length",
                                                 "command-report-length",
                                                 "data-report-length",
                                                 "feature-length",
                                                 "memory",
                                                 "unstored-packet",
                                                 "refuse-write",
                                                 "refuse-read",
                                                 "refuse-reset",
                                                 "short-read",
                                                 "drop-after",
                                                 "faulty-chip",
                                                 "unplug-after-chip",
                                                 "memory-dump",
                                                 "protocol-log"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
  }

  static bool IsBusKey(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"adapters", "second-adapter", "foreign-devices",
                                                 "delay-us", "fail-discovery"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
  }

  bool ApplyToBus(std::string_view key, std::string_view value, VirtualBusSetup& setup) {
    // The assignment yields true, so the expression is true exactly when Flag() accepts the value.
    if (key == "second-adapter") return Flag(key, value) && (secondAdapter_ = true);
    if (key == "foreign-devices") return Flag(key, value) && (setup.foreignDevicesFirst = true);
    // Has to come before the number parsing, which refuses an empty value. "delay-us" alone gives
    // 1000 microseconds, "delay-us=0" gives none.
    if (key == "delay-us" && value.empty()) {
      setup.reportDelay = kFullSpeedFrame;
      return true;
    }
    if (!IsBusKey(key)) {
      error_ = "unknown key '" + std::string(key) + "'";
      return false;
    }
    const auto number = ParseNumber(value);
    if (!number) return Bad(key, value);
    const std::uint64_t n = *number;
    if (key == "adapters") {
      if (n < 1 || n > kMostVirtualAdapters) return Bad(key, value);
      adapterCount_ = static_cast<std::size_t>(n);
    } else if (key == "delay-us") {
      if (n > 1'000'000) return Bad(key, value);  // a second per report is already absurd
      setup.reportDelay = std::chrono::microseconds(n);
    } else if (key == "fail-discovery") {
      setup.failedDiscoveries.push_back(n);
    }
    return true;
  }

  bool ApplyToAdapter(std::string_view key, std::string_view value, AdapterSetup& adapter) {
    AdapterFaults& faults = adapter.faults;
    // Assigning false yields false, which would read as a failed parse, so the comma operator
    // supplies true as the result.
    if (key == "no-adapter") return Flag(key, value) && (adapter.pluggedIn = false, true);
    if (key == "unopenable") return Flag(key, value) && (adapter.openable = false, true);
    if (key == "command-first") return Flag(key, value) && (adapter.commandFirst = true, true);
    if (key == "memory-dump") return Text(key, value, adapter.memoryDumpPath);
    if (key == "protocol-log") return Text(key, value, adapter.protocolLogPath);
    if (key == "flip" || key == "stick") {
      // For flip the second number defaults to 1, for stick it is required: "flip=0x20" means
      // offset 32 with byte 1, while "stick=0x20" is refused. The offset is not compared with the
      // memory size here.
      std::uint64_t offset = 0, byte = 0;
      if (!ParsePair(value, offset, byte,
                     key == "flip" ? std::optional<std::uint64_t>{1} : std::nullopt) ||
          byte > 0xFF) {
        return Bad(key, value);
      }
      (key == "flip" ? faults.flippedCells : faults.stuckCells)
          .push_back({static_cast<std::size_t>(offset), static_cast<std::uint8_t>(byte)});
      return true;
    }
    const auto number = ParseNumber(value);
    if (!number) return Bad(key, value);
    const std::uint64_t n = *number;
    if (key == "report-length" || key == "command-report-length" || key == "data-report-length") {
      if (n < 1 || n > 0xFFFF) return Bad(key, value);
      // The two exclusions make report-length set both lengths, while each longer key sets its
      // own. The range check above keeps the narrowing to 16 bits lossless.
      if (key != "data-report-length") adapter.commandReportLength = static_cast<std::uint16_t>(n);
      if (key != "command-report-length") adapter.dataReportLength = static_cast<std::uint16_t>(n);
    } else if (key == "feature-length") {
      if (n < 1 || n > 0xFFFF) return Bad(key, value);
      adapter.config.featureReportLength = static_cast<std::size_t>(n);
    } else if (key == "memory") {
      if (n == 0 || n > (std::uint64_t{1} << 30)) return Bad(key, value);
      adapter.config.memorySize = static_cast<std::size_t>(n);
    } else if (key == "unstored-packet") {
      faults.unstoredImagePacket = n;
    } else if (key == "refuse-write") {
      faults.refusedWrite = n;
    } else if (key == "refuse-read") {
      faults.refusedRead = n;
    } else if (key == "refuse-reset") {
      faults.refusedReset = n;
    } else if (key == "short-read") {
      faults.shortRead = n;
    } else if (key == "drop-after") {
      faults.dropOffAfterReports = n;
    } else if (key == "faulty-chip") {
      faults.faultyChip = n;
    } else if (key == "unplug-after-chip") {
      faults.unplugAfterChip = n;
    }
    return true;
  }

  // A flag is on when named, alone or with "=1". Any other value, "0" included, is an error and
  // not a way to switch it off.
  bool Flag(std::string_view key, std::string_view value) {
    return value.empty() || value == "1" || Bad(key, value);
  }
  bool Text(std::string_view key, std::string_view value, std::string& target) {
    if (value.empty()) return Bad(key, value);
    target = value;
    return true;
  }
  // The constant false lets callers record the message and fail in one expression.
  bool Bad(std::string_view key, std::string_view value) {
    error_ = "bad value '" + std::string(value) + "' for '" + std::string(key) + "'";
    return false;
  }

  std::string& error_;
  std::vector<AdapterItem> items_;
  std::size_t adapterCount_ = 1;
  bool secondAdapter_ = false;
};

}  // namespace

std::optional<VirtualBusSetup> ParseVirtualBusSetup(std::string_view text, std::string& error) {
  VirtualBusSetup setup;
  Parser parser(error);
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    if (!parser.Read(item, setup)) return std::nullopt;
  }
  // Runs for empty text too, where it makes one default adapter. Bad values of adapter keys come
  // to light here, after all items were read.
  if (!parser.Finish(setup)) return std::nullopt;
  return setup;
}

}  // namespace sim
