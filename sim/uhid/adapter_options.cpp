/*
 * Turns the command line into an AdapterOptions, starting from its defaults and going through the
 * arguments once from left to right. Flags are tried first, then options that consume the next
 * argument. The first argument that cannot be used ends parsing with `error` filled in, and limits
 * that involve two options are checked after the loop.
 */
#include "adapter_options.h"

#include <charconv>
#include <string_view>

namespace varnel::uhid {
namespace {

// The whole text must be digits: "12x" stops early, "-1" and an empty text do not parse, and an
// overflowing number gives an error status. Zero is refused too.
bool ParseCount(std::string_view text, std::uint64_t& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size() && value > 0;
}

}  // namespace

std::optional<AdapterOptions> ParseAdapterOptions(int argc, char** argv, std::string& error) {
  AdapterOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
    std::uint64_t count = 0;
    if (option == "--foreign") {
      options.foreignDevice = true;
    } else if (option == "--no-adapter") {
      options.adapterPresent = false;
    } else if (option == "--realtime") {
      options.realtime = true;
    } else if (!hasValue) {
      // Reached by a last argument that is no flag, so a value option without its value and an
      // unknown name share one message.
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
    } else if (option == "--dump") {
      options.dumpPath = value;
      ++i;
    } else {
      error = "unknown option: " + std::string(option);
      return std::nullopt;
    }
  }
  // Checked last so the two options may come in either order: faulty adapter 3 passes with 4
  // adapters and fails with the default 1.
  if (options.adapterCount > kMostAdapters || options.faultyAdapter > options.adapterCount) {
    error =
        "--adapters takes 1 to " + std::to_string(kMostAdapters) + ", --faulty-adapter one of them";
    return std::nullopt;
  }
  return options;
}

}  // namespace varnel::uhid
