/*
 * Builds a simulated HID bus from a setup. Configure() empties the platform, then attaches the
 * foreign devices and after them one emulator per adapter setup, so the order of attaching becomes
 * the listing order. The bus owns the emulators, while the platform keeps plain pointers to them.
 */
#include "virtual_bus.h"

namespace sim {
namespace {

// Has the vendor, usage page and usage of the adapter's data collection, so a match on those alone
// would take it for the adapter.
VirtualHidPlatform::ForeignDevice OtherProductOfTheVendor() {
  VirtualHidPlatform::ForeignDevice device;
  device.attributes = {sizeof(quorlink::HidAttributes), adapter::kVendorId, 0x0203, 0x0100};
  device.caps.usagePage = adapter::kUsagePage;
  device.caps.usage = adapter::kDataUsage;
  device.caps.outputReportByteLength = 65;
  device.caps.featureReportByteLength = 65;
  return device;
}

VirtualHidPlatform::ForeignDevice DeviceHeldElsewhere() {
  VirtualHidPlatform::ForeignDevice device;
  device.attributes = {sizeof(quorlink::HidAttributes), 0x1234, 0x5678, 0x0001};
  device.caps.usagePage = 1;
  device.caps.usage = 6;
  device.openable = false;
  return device;
}

}  // namespace

VirtualBus::VirtualBus(const VirtualBusSetup& setup) {
  Configure(setup);
}

void VirtualBus::Configure(const VirtualBusSetup& setup) {
  // Detaching comes first because the platform's interfaces point at the emulators that the next
  // line destroys.
  platform_.DetachAll();
  adapters_.clear();
  setup_ = setup;
  platform_.SetReportDelay(setup.reportDelay);
  for (const std::uint64_t n : setup.failedDiscoveries) platform_.FailDiscovery(n);
  if (setup.foreignDevicesFirst) {
    platform_.AttachForeignDevice(OtherProductOfTheVendor());
    platform_.AttachForeignDevice(DeviceHeldElsewhere());
  }
  for (const AdapterSetup& adapterSetup : setup.adapters) {
    auto adapter = std::make_unique<AdapterEmulator>(adapterSetup.config);
    adapter->SetFaults(adapterSetup.faults);
    if (!adapterSetup.pluggedIn) adapter->Unplug();
    platform_.AttachAdapter(*adapter, adapterSetup.commandReportLength,
                            adapterSetup.dataReportLength, adapterSetup.commandFirst,
                            adapterSetup.openable);
    adapters_.push_back(std::move(adapter));
  }
}

}  // namespace sim
