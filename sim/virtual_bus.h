#pragma once

#include <memory>
#include <vector>

#include "adapter_emulator.h"
#include "virtual_bus_setup.h"
#include "virtual_hid_platform.h"

namespace sim {

// A bus with its devices plugged in: owns the emulated adapters a setup names and the HID
// platform that presents them (and the foreign devices) to the link library.
class VirtualBus {
 public:
  explicit VirtualBus(const VirtualBusSetup& setup = {});

  // Unplugs everything and builds the bus afresh from `setup`: new adapters, erased memory,
  // faults armed. Handles the link library still holds become invalid.
  void Configure(const VirtualBusSetup& setup);

  const VirtualBusSetup& Setup() const { return setup_; }
  VirtualHidPlatform& Platform() { return platform_; }
  std::size_t AdapterCount() const { return adapters_.size(); }
  AdapterEmulator& Adapter(std::size_t index = 0) { return *adapters_.at(index); }

 private:
  VirtualBusSetup setup_;
  VirtualHidPlatform platform_;
  std::vector<std::unique_ptr<AdapterEmulator>> adapters_;
};

}  // namespace sim
