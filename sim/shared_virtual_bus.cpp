#include "shared_virtual_bus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace sim {
namespace {

VirtualBus* g_bus = nullptr;

VirtualBus* MakeBusFromEnvironment() {
  const char* text = std::getenv("VARNEL_VIRTUAL_ADAPTER");
  std::string error;
  const auto setup = ParseVirtualBusSetup(text != nullptr ? text : "", error);
  if (setup) return new VirtualBus(*setup);
  std::fprintf(stderr, "VARNEL_VIRTUAL_ADAPTER: %s; no virtual adapter is attached\n",
               error.c_str());
  VirtualBusSetup empty;
  empty.adapters.clear();
  return new VirtualBus(empty);
}

void WriteFile(const std::string& path, const char* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(data, static_cast<std::streamsize>(size));
  if (!file) std::fprintf(stderr, "virtual adapter: cannot write %s\n", path.c_str());
}

// Runs when the process ends; the bus itself is left alone, as code may still reach it.
struct ReportAtExit {
  ~ReportAtExit() {
    if (g_bus == nullptr || g_bus->AdapterCount() == 0) return;
    AdapterEmulator& adapter = g_bus->Adapter();
    const VirtualBusSetup& setup = g_bus->Setup();
    const std::string log = adapter.Log().Text();
    if (!log.empty()) std::fprintf(stderr, "virtual adapter protocol errors:\n%s", log.c_str());
    if (!setup.protocolLogPath.empty()) WriteFile(setup.protocolLogPath, log.data(), log.size());
    if (!setup.memoryDumpPath.empty()) {
      const auto memory = adapter.Memory().Bytes();
      WriteFile(setup.memoryDumpPath, reinterpret_cast<const char*>(memory.data()), memory.size());
    }
  }
} g_report_at_exit;

}  // namespace

VirtualBus& SharedVirtualBus() {
  if (g_bus == nullptr) g_bus = MakeBusFromEnvironment();
  return *g_bus;
}

}  // namespace sim
