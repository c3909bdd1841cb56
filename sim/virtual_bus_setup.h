#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_emulator.h"

namespace sim {

struct AdapterSetup {
  AdapterConfig config;
  AdapterFaults faults;
  std::uint16_t commandReportLength = 65;  // output report lengths, report id included
  std::uint16_t dataReportLength = 65;
  bool commandFirst = false;  // the command collection is listed before the data collection
  bool pluggedIn = true;
  // Listed as present, but the system refuses to open its collections (as for a user without
  // access rights to the node).
  bool openable = true;
  // Written when the process ends (stand-alone library only).
  std::string memoryDumpPath;
  std::string protocolLogPath;
};

// The most adapters one setup puts on the bus.
inline constexpr std::uint64_t kMostVirtualAdapters = 64;

// Everything a virtual bus is made of: the adapters on it (in listing order; each on its own
// port, virtual-1, virtual-2, ...), the devices the link library must pass over, faults of the
// system itself and the timing model.
struct VirtualBusSetup {
  std::vector<AdapterSetup> adapters = {AdapterSetup{}};
  // Devices listed before the adapter: one of the adapter's vendor with another product id that
  // declares usage page 1, usage 0, and one that cannot be opened at all.
  bool foreignDevicesFirst = false;
  // The n-th listings of HID interfaces (1 = the first) that the system refuses.
  std::vector<std::uint64_t> failedDiscoveries;
  std::chrono::microseconds reportDelay{0};
};

// Reads the comma-separated key=value list of the VARNEL_VIRTUAL_ADAPTER variable (keys in
// sim/README.md). Numbers are decimal or 0x-prefixed hexadecimal; sizes take a K, M or G suffix.
// A key of one adapter written KEY@N holds for adapter N alone, without @N for every adapter
// that `adapters` makes (the files: for the first). Nothing (and `error` set) when the text has
// an unknown key, a bad value or an adapter number that is not on the bus.
std::optional<VirtualBusSetup> ParseVirtualBusSetup(std::string_view text, std::string& error);

}  // namespace sim
