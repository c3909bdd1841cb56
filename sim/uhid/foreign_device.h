#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter_options.h"
#include "uhid_device.h"

namespace varnel::uhid {

// A HID device that the link library must pass by, with the adapter's own collections and all
// but one thing of its identity: another product id, another vendor id, or the adapter's identity
// with only one of its two collections. Any report that reaches it is counted as traffic, and
// feature reads fail.
class ForeignDevice {
 public:
  static constexpr std::uint16_t kOtherProductId = 0x0203;
  static constexpr std::uint16_t kOtherVendorId = 0x1131;

  ForeignDevice(ForeignKind kind, std::size_t reportLength);

  // Returns once the kernel has bound every collection (their hidraw nodes follow at once), so
  // that devices created later come after them in the system's enumeration order.
  void WaitUntilStarted();

  // What the summary line calls it: "foreign device", "other-vendor device", "half adapter".
  const std::string& Name() const { return name_; }
  std::vector<int> Descriptors() const;
  void ServePending();
  std::uint64_t Traffic() const { return traffic_; }

 private:
  struct Collection {
    std::unique_ptr<UhidDevice> device;
    bool started = false;
  };
  void Serve(Collection& collection);

  std::string name_;
  std::vector<Collection> collections_;
  std::uint64_t traffic_ = 0;
};

}  // namespace varnel::uhid
