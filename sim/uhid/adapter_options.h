#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel::uhid {

struct AdapterOptions {
  // Output report length on the host, report id included: 65 or 33.
  std::size_t reportLength = 65;
  // Unplug once this many packets have been written (0: never).
  std::uint64_t unplugAfterPacketsWritten = 0;
  // Unplug on this feature read (1 = the first) while the host waits for it (0: never).
  std::uint64_t unplugDuringRead = 0;
  // Answer this feature read (1 = the first) with 33 bytes instead of 65 (0: never).
  std::uint64_t shortRead = 0;
  // How many adapters to present, each its two collections on a physical path of its own, each
  // with its own target memory.
  std::uint64_t adapterCount = 1;
  // The adapter (1 = the first) that the faults hit; 0: every adapter.
  std::uint64_t faultyAdapter = 0;
  // Present a device of the adapter's vendor with another product id, before the adapter.
  bool foreignDevice = false;
  // Present the adapter itself (off: only the foreign device, if any).
  bool adapterPresent = true;
  // Serve with a real-time priority, so the uhid queues never fill while the host runs ahead.
  bool realtime = false;
  // Where the target memory goes when the program ends (empty: nowhere); with several adapters,
  // adapter N's goes to this path with ".N" added.
  std::string dumpPath;
};

inline constexpr char kAdapterUsage[] =
    "usage: varnel-uhid-adapter [--report-length 65|33] [--unplug-after-writes N]\n"
    "                           [--unplug-during-read N] [--short-read N] [--foreign]\n"
    "                           [--no-adapter] [--realtime] [--dump FILE]\n"
    "                           [--adapters N] [--faulty-adapter N]\n";

// The most adapters one program presents.
inline constexpr std::uint64_t kMostAdapters = 16;

// Nothing (and `error` set) when the command line is not understood.
std::optional<AdapterOptions> ParseAdapterOptions(int argc, char** argv, std::string& error);

}  // namespace varnel::uhid
