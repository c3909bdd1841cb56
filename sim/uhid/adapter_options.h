#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::uhid {

// Devices presented beside the adapter, that the link library must pass by.
enum class ForeignKind {
  kOtherProduct,  // the adapter's vendor, another product id, both collections; before it
  kOtherVendor,   // another vendor, the adapter's product id, both collections; before it
  // The adapter's identity, but only the command collection; after the adapter. (Wine cannot
  // tell which device a collection belongs to: listed first, it would be paired with the
  // adapter's data collection there.)
  kHalfAdapter,
};

struct FlippedCell {
  std::size_t offset = 0;
  std::uint8_t mask = 0x01;
};

struct AdapterOptions {
  // Output report length on the host, report id included: 65 or 33.
  std::size_t reportLength = 65;
  // Unplug once this many packets have been written (0: never).
  std::uint64_t unplugAfterPacketsWritten = 0;
  // Unplug on this feature read (1 = the first) while the host waits for it (0: never).
  std::uint64_t unplugDuringRead = 0;
  // Answer this feature read (1 = the first) with 33 bytes instead of 65 (0: never).
  std::uint64_t shortRead = 0;
  // Cells of the target memory that store every value XOR the mask.
  std::vector<FlippedCell> flippedCells;
  // How many adapters to present, each its two collections on a physical path of its own, each
  // with its own target memory.
  std::uint64_t adapterCount = 1;
  // The adapter (1 = the first) that the faults hit; 0: every adapter.
  std::uint64_t faultyAdapter = 0;
  // Devices beside the adapters, each created in this order before or after them (ForeignKind).
  std::vector<ForeignKind> foreignDevices;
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
    "                           [--other-vendor] [--half-adapter] [--flip OFFSET[:MASK]]...\n"
    "                           [--no-adapter] [--realtime] [--dump FILE]\n"
    "                           [--adapters N] [--faulty-adapter N]\n"
    "SIGUSR1 writes the dump files at once (each to FILE.tmp, then renamed).\n";

// The most adapters one program presents.
inline constexpr std::uint64_t kMostAdapters = 16;

// Nothing (and `error` set) when the command line is not understood.
std::optional<AdapterOptions> ParseAdapterOptions(int argc, char** argv, std::string& error);

}  // namespace varnel::uhid
