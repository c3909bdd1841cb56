#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {

// Keeps the entries named hidraw<number> and orders them by number (hidraw2 before hidraw10),
// the order in which the kernel created them.
std::vector<std::string> HidrawNodesInOrder(std::vector<std::string> entryNames);

// One hidraw node of a given device, found from sysfs alone.
struct HidrawNode {
  std::string devicePath;  // e.g. /dev/hidraw3
  // The sysfs folder of the USB device the node belongs to: all collections of one adapter share
  // it. For a HID device that is not on USB (uhid, Bluetooth) its parent folder stands in,
  // followed by its physical path (HID_PHYS) up to "/input<N>" when it has one.
  std::string usbDevice;
  // The adapter's ID (port_id.h): the name of that USB device's folder, which is its port path
  // (e.g. 1-1.2: bus 1, port 1 of the root hub, port 2 of the hub there). Not on USB: the name
  // of the parent folder, followed by "-" and the physical path up to "/input<N>" when there is
  // one (e.g. uhid-varnel-1234-1), as stable as whoever made the device keeps that path.
  std::string portId;
};

// The present hidraw nodes whose HID_ID (in `classDirectory`/hidrawN/device/uevent) names
// `vendorId`:`productId`, in node order, mapped into `deviceDirectory` (/dev). No device is
// opened: the identity of every node can be read from sysfs by anyone.
std::vector<HidrawNode> ListHidrawNodesOf(const std::string& classDirectory,
                                          const std::string& deviceDirectory,
                                          std::uint16_t vendorId, std::uint16_t productId);

}  // namespace adapter
