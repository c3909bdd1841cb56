#include "adapter/windows/hid_interface_list.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "adapter/adapter_identity.h"
#include "adapter/ascii_case.h"
#include "adapter/port_id.h"
#include "adapter/windows/usb_port_id.h"

namespace adapter {
namespace {

constexpr DWORD kPresentDeviceInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
static_assert(kPresentDeviceInterfaces == 0x12);

// The record sizes the system checks in its size fields, as the 32-bit platform defines them; the
// 64-bit ones follow from pointer width and alignment.
constexpr bool kIs32Bit = sizeof(void*) == 4;
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == (kIs32Bit ? 28 : 32));
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == (kIs32Bit ? 5 : 8));

}  // namespace

HidInterfaceList::HidInterfaceList(const GUID& interfaceClass, const DeviceTree& tree)
    : interfaceClass_(interfaceClass), tree_(tree) {
  deviceInfo_ = SetupDiGetClassDevsA(&interfaceClass_, nullptr, nullptr, kPresentDeviceInterfaces);
}

HidInterfaceList::~HidInterfaceList() {
  if (Listed()) SetupDiDestroyDeviceInfoList(deviceInfo_);
}

bool HidInterfaceList::Select(std::uint32_t index) {
  haveSelected_ = false;
  selectedDevice_ = 0;
  selectedPath_.clear();
  selected_ = {};
  selected_.cbSize = sizeof(selected_);
  if (!Listed() ||
      !SetupDiEnumDeviceInterfaces(deviceInfo_, nullptr, &interfaceClass_, index, &selected_)) {
    return false;
  }
  selectedIndex_ = index;
  haveSelected_ = true;
  return true;
}

bool HidInterfaceList::SelectedPath(std::uint32_t index, std::string& path) {
  if (!haveSelected_ || selectedIndex_ != index) return false;

  // The first query only reports the size; it fails with an insufficient buffer while doing so.
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailA(deviceInfo_, &selected_, nullptr, 0, &required, nullptr);
  // The record's fixed part must fit before its size field can be written.
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;

  auto buffer = std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[required]);
  if (!buffer) return false;
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
  // The size field names the fixed part of the record for this build's pointer width
  // (5 for 32-bit, 8 for 64-bit), not the size of the buffer.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  SP_DEVINFO_DATA deviceData{};
  deviceData.cbSize = sizeof(deviceData);
  if (!SetupDiGetDeviceInterfaceDetailA(deviceInfo_, &selected_, detail, required, nullptr,
                                        &deviceData)) {
    return false;
  }
  selectedDevice_ = deviceData.DevInst;
  const std::size_t pathRoom = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  try {
    selectedPath_.assign(detail->DevicePath, strnlen(detail->DevicePath, pathRoom));
    path = selectedPath_;
  } catch (const std::bad_alloc&) {
    return false;  // the path cannot be had, as when the detail buffer cannot be had
  }
  return true;
}

std::string HidInterfaceList::SelectedUsbDevice(std::uint32_t index) const {
  if (!PathWasRead(index)) return {};
  const std::string device = UsbDeviceOf(tree_, selectedDevice_);
  return device.empty() ? DeviceOfInterfacePath(selectedPath_) : device;
}

std::string HidInterfaceList::SelectedAdapterPortId(std::uint32_t index) const {
  if (!PathWasRead(index) || !IsAdapterInterfacePath(selectedPath_)) return {};
  const std::string id = PortIdOf(tree_, selectedDevice_);
  if (id != kUnknownPortId) return id;
  // Two adapters whose place and instance the system does not tell still get IDs of their own.
  const std::string device = DeviceOfInterfacePath(selectedPath_);
  return device.empty() ? id : PortIdFrom(device);
}

bool IsAdapterInterfacePath(const std::string& path) {
  char wanted[32];
  std::snprintf(wanted, sizeof(wanted), "vid_%04x&pid_%04x", unsigned{kVendorId},
                unsigned{kProductId});
  return Lowercase(path).find(wanted) != std::string::npos;
}

std::vector<std::string> AdapterInterfacePaths(const std::string& portId) {
  std::vector<std::string> paths;
  HidInterfaceList list(kHidInterfaceClass);
  std::string path;
  for (std::uint32_t index = 0; list.Select(index); ++index) {
    if (!list.SelectedPath(index, path) || !IsAdapterInterfacePath(path)) continue;
    if (!portId.empty() && list.SelectedAdapterPortId(index) != portId) continue;
    paths.push_back(path);
  }
  return paths;
}

}  // namespace adapter
