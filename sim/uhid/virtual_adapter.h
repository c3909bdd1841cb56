#pragma once

#include <cstdint>
#include <vector>

#include "adapter_emulator.h"
#include "adapter_options.h"
#include "transfer_order.h"
#include "uhid_device.h"

namespace varnel::uhid {

// The programming adapter on the kernel's HID bus: its data and command collections as two
// uhid devices, answered by the shared adapter emulation, with the unplug faults of the options.
// Adapter `number` of a program has the physical path varnel-<process id>-<number>, which its
// two collections share and no other adapter has.
class VirtualAdapter {
 public:
  explicit VirtualAdapter(const AdapterOptions& options, std::uint64_t number = 1);

  std::vector<int> Descriptors() const;
  // Takes the pending events in the host's protocol order. `commandReady` and `dataReady` say
  // which devices had events when the caller last polled.
  void ServePending(bool commandReady, bool dataReady);

  // Returns once the kernel has bound both collections, so that devices created later come
  // after them in the system's enumeration order.
  void WaitUntilStarted();

  bool Unplugged() const { return unplugged_; }
  const sim::AdapterEmulator& Emulator() const { return emulator_; }

 private:
  using Collection = TransferOrder::Collection;

  UhidDevice& DeviceOf(Collection collection) {
    return collection == Collection::kCommand ? command_ : data_;
  }
  void Handle(Collection collection, const uhid_event& event);
  void OnOutputReport(Collection collection, const uhid_output_req& output);
  void OnGetReport(Collection collection, const uhid_get_report_req& request);
  void Unplug();

  AdapterOptions options_;
  sim::AdapterEmulator emulator_;
  TransferOrder order_;
  UhidDevice data_;
  UhidDevice command_;
  std::uint64_t featureReads_ = 0;
  bool unplugged_ = false;
  int startedCollections_ = 0;
};

}  // namespace varnel::uhid
