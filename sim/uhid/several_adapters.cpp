#include "several_adapters.h"

namespace varnel::uhid {

AdapterOptions OptionsOfAdapter(const AdapterOptions& options, std::uint64_t number) {
  if (options.faultyAdapter == 0 || options.faultyAdapter == number) return options;
  // Built from the defaults, so that no fault, whichever option sets it, reaches this adapter.
  AdapterOptions sound;
  sound.reportLength = options.reportLength;
  sound.adapterCount = options.adapterCount;
  return sound;
}

std::string DumpPathOfAdapter(const AdapterOptions& options, std::uint64_t number) {
  if (options.dumpPath.empty() || options.adapterCount == 1) return options.dumpPath;
  return options.dumpPath + "." + std::to_string(number);
}

}  // namespace varnel::uhid
