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
    if (g_bus == nullptr) return;
    const std::size_t count = g_bus->AdapterCount();
    for (std::size_t index = 0; index < count; ++index) {
      AdapterEmulator& adapter = g_bus->Adapter(index);
      const AdapterSetup& setup = g_bus->Setup().adapters.at(index);
      // Several adapters, a job on each in a process of its own: every process has them all on
      // its bus, and only the one that worked with an adapter may write its files.
      if (count > 1 && !g_bus->Platform().WasOpened(adapter)) continue;
      const std::string log = adapter.Log().Text();
      // With several adapters each one's errors say whose they are.
      const std::string whose =
          count == 1 ? std::string() : " " + g_bus->Platform().PortIdOf(adapter);
      if (!log.empty()) {
        std::fprintf(stderr, "virtual adapter%s protocol errors:\n%s", whose.c_str(), log.c_str());
      }
      if (!setup.protocolLogPath.empty()) WriteFile(setup.protocolLogPath, log.data(), log.size());
      if (!setup.memoryDumpPath.empty()) {
        const auto memory = adapter.Memory().Bytes();
        WriteFile(setup.memoryDumpPath, reinterpret_cast<const char*>(memory.data()),
                  memory.size());
      }
    }
  }
} g_report_at_exit;

}  // namespace

VirtualBus& SharedVirtualBus() {
  if (g_bus == nullptr) g_bus = MakeBusFromEnvironment();
  return *g_bus;
}

}  // namespace sim
