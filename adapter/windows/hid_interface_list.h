#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapter/windows/device_tree.h"

namespace adapter {

// The HID interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}, written out for programs that
// do without the HID class library.
inline constexpr GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The present interfaces of one device interface class as SetupAPI lists them, walked member by
// member in the system's order. A member must be selected before its path or device is asked.
class HidInterfaceList {
 public:
  // Lists the interfaces present now; Listed() is false when the system gave no listing. The
  // members' devices and places are read from `tree`.
  explicit HidInterfaceList(const GUID& interfaceClass,
                            const DeviceTree& tree = SystemDeviceTree());
  HidInterfaceList(const HidInterfaceList&) = delete;
  HidInterfaceList& operator=(const HidInterfaceList&) = delete;
  ~HidInterfaceList();

  bool Listed() const { return deviceInfo_ != INVALID_HANDLE_VALUE; }
  // False past the last member.
  bool Select(std::uint32_t index);
  // The selected member's interface path; false when it cannot be had.
  bool SelectedPath(std::uint32_t index, std::string& path);
  // The device instance ID of the USB device the selected member belongs to (after its path was
  // read); for a collection that hangs from no USB device, its parent's ID (usb_port_id.h for a
  // collection without parent); empty when unknown.
  std::string SelectedUsbDevice(std::uint32_t index) const;
  // The adapter ID (usb_port_id.h) of the selected member (after its path was read); empty when
  // its path does not name the adapter.
  std::string SelectedAdapterPortId(std::uint32_t index) const;

 private:
  bool PathWasRead(std::uint32_t index) const {
    return haveSelected_ && selectedIndex_ == index && !selectedPath_.empty();
  }

  HDEVINFO deviceInfo_ = INVALID_HANDLE_VALUE;
  GUID interfaceClass_{};
  const DeviceTree& tree_;
  SP_DEVICE_INTERFACE_DATA selected_{};
  std::uint32_t selectedIndex_ = 0;
  bool haveSelected_ = false;
  // From the path query, which tells it along with the path; 0 is a node like any other (wine
  // numbers its nodes from 0).
  DEVINST selectedDevice_ = 0;
  std::string selectedPath_;
};

// True when an interface path names the adapter's vendor and product id (paths spell them
// "vid_1130&pid_0202", in either case).
bool IsAdapterInterfacePath(const std::string& path);

// The interface paths of the adapter's collections, in the order a discovery walks them; with a
// port ID, only those of the adapter at that port.
std::vector<std::string> AdapterInterfacePaths(const std::string& portId = {});

}  // namespace adapter
