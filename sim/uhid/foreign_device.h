#pragma once

#include <cstdint>
#include <vector>

#include "uhid_device.h"

namespace varnel::uhid {

// A device of the adapter's vendor with another product id and the adapter's own two
// collections: everything about it matches except the identity. The link library must pass it
// by; any report that reaches it is counted as traffic, and feature reads fail.
class ForeignDevice {
 public:
  static constexpr std::uint16_t kProductId = 0x0203;

  explicit ForeignDevice(std::size_t reportLength);

  // Returns once the kernel has bound both collections (their hidraw nodes follow at once), so
  // that devices created later come after them in the system's enumeration order.
  void WaitUntilStarted();

  std::vector<int> Descriptors() const;
  void ServePending();
  std::uint64_t Traffic() const { return traffic_; }

 private:
  void Serve(UhidDevice& device, bool& started);

  UhidDevice data_;
  UhidDevice command_;
  bool data_started_ = false;
  bool command_started_ = false;
  std::uint64_t traffic_ = 0;
};

}  // namespace varnel::uhid
