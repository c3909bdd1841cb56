#include "windows_hid_platform.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "win32_hid_api.h"

namespace quorlink {
namespace {

constexpr DWORD kPresentDeviceInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
static_assert(kPresentDeviceInterfaces == 0x12);

// The record sizes the system checks in its size fields, as the 32-bit platform defines them; the
// 64-bit ones follow from pointer width and alignment.
constexpr bool kIs32Bit = sizeof(void*) == 4;
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == (kIs32Bit ? 28 : 32));
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == (kIs32Bit ? 5 : 8));
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32);
static_assert(sizeof(DEV_BROADCAST_HANDLE) == (kIs32Bit ? 44 : 56));

// One listing of the present HID interfaces, with the interface data of the member that the walk
// enumerated last: the detail query needs that record.
struct InterfaceListing {
  HDEVINFO deviceInfo = INVALID_HANDLE_VALUE;
  GUID hidClass{};
  SP_DEVICE_INTERFACE_DATA current{};
  std::uint32_t currentIndex = 0;
  bool haveCurrent = false;
  // The device node of the current member's collection, from its detail query; 0 before that.
  DEVINST currentDevice = 0;
};

InterfaceListing* AsListing(HidInterfaceSet set) {
  return static_cast<InterfaceListing*>(set);
}

HANDLE AsWin32Handle(HidHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Climbing further than this means a broken device tree: the collection's own parent stands in.
constexpr int kDeepestAncestor = 16;

std::string DeviceId(DEVINST device) {
  char id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDA(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return id;
}

// A USB device node, not one of its interfaces ("USB\VID_1130&PID_0202\..." without "&MI_").
bool IsWholeUsbDevice(const std::string& id) {
  return id.starts_with("USB\\") && id.find("&MI_") == std::string::npos;
}

// The device instance of the USB device that a HID collection's node hangs from: a collection's
// parent is the HID device (one USB interface); with several interfaces their parent is the
// composite USB device.
std::string UsbDeviceOf(DEVINST collection) {
  DEVINST parent = 0;
  if (CM_Get_Parent(&parent, collection, 0) != CR_SUCCESS) return {};
  const std::string parentId = DeviceId(parent);
  DEVINST device = parent;
  for (int depth = 0; depth < kDeepestAncestor; ++depth) {
    const std::string id = DeviceId(device);
    if (IsWholeUsbDevice(id)) return id;
    DEVINST above = 0;
    if (CM_Get_Parent(&above, device, 0) != CR_SUCCESS) break;
    device = above;
  }
  return parentId;
}

GUID HidInterfaceClass() {
  GUID hidClass{};
  HidD_GetHidGuid(&hidClass);
  return hidClass;
}

}  // namespace

HidNotifyHandle WindowsHidPlatform::RegisterInterfaceClassNotification(
    HidNotifyRecipient recipient) {
  DEV_BROADCAST_DEVICEINTERFACE_A filter{};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = HidInterfaceClass();
  return RegisterDeviceNotificationA(static_cast<HANDLE>(recipient), &filter,
                                     DEVICE_NOTIFY_WINDOW_HANDLE);
}

HidNotifyHandle WindowsHidPlatform::RegisterHandleNotification(HidNotifyRecipient recipient,
                                                               HidHandle handle) {
  DEV_BROADCAST_HANDLE filter{};
  filter.dbch_size = sizeof(filter);
  filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
  filter.dbch_handle = AsWin32Handle(handle);
  return RegisterDeviceNotificationA(static_cast<HANDLE>(recipient), &filter,
                                     DEVICE_NOTIFY_WINDOW_HANDLE);
}

HidInterfaceSet WindowsHidPlatform::OpenInterfaceSet() {
  auto listing = std::unique_ptr<InterfaceListing>(new (std::nothrow) InterfaceListing);
  if (!listing) return nullptr;
  listing->hidClass = HidInterfaceClass();
  listing->deviceInfo =
      SetupDiGetClassDevsA(&listing->hidClass, nullptr, nullptr, kPresentDeviceInterfaces);
  if (listing->deviceInfo == INVALID_HANDLE_VALUE) return nullptr;
  return listing.release();
}

bool WindowsHidPlatform::EnumerateInterface(HidInterfaceSet set, std::uint32_t index) {
  InterfaceListing& listing = *AsListing(set);
  listing.haveCurrent = false;
  listing.currentDevice = 0;
  listing.current = {};
  listing.current.cbSize = sizeof(listing.current);
  if (!SetupDiEnumDeviceInterfaces(listing.deviceInfo, nullptr, &listing.hidClass, index,
                                   &listing.current)) {
    return false;
  }
  listing.currentIndex = index;
  listing.haveCurrent = true;
  return true;
}

bool WindowsHidPlatform::GetInterfacePath(HidInterfaceSet set, std::uint32_t index,
                                          std::string& path) {
  InterfaceListing& listing = *AsListing(set);
  if (!listing.haveCurrent || listing.currentIndex != index) return false;

  // The first query only reports the size; it fails with an insufficient buffer while doing so.
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailA(listing.deviceInfo, &listing.current, nullptr, 0, &required,
                                   nullptr);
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
  if (!SetupDiGetDeviceInterfaceDetailA(listing.deviceInfo, &listing.current, detail, required,
                                        nullptr, &deviceData)) {
    return false;
  }
  listing.currentDevice = deviceData.DevInst;
  const std::size_t pathRoom = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  try {
    path.assign(detail->DevicePath, strnlen(detail->DevicePath, pathRoom));
  } catch (const std::bad_alloc&) {
    return false;  // the path cannot be had, as when the detail buffer cannot be had
  }
  return true;
}

std::string WindowsHidPlatform::InterfaceDevice(HidInterfaceSet set, std::uint32_t index) {
  const InterfaceListing& listing = *AsListing(set);
  if (!listing.haveCurrent || listing.currentIndex != index || listing.currentDevice == 0) {
    return {};
  }
  return UsbDeviceOf(listing.currentDevice);
}

void WindowsHidPlatform::DestroyInterfaceSet(HidInterfaceSet set) {
  InterfaceListing* listing = AsListing(set);
  if (!listing) return;
  SetupDiDestroyDeviceInfoList(listing->deviceInfo);
  delete listing;
}

HidHandle WindowsHidPlatform::Open(const char* path, const HidOpenOptions& options) {
  DWORD access = 0;
  if (options.read) access |= GENERIC_READ;
  if (options.write) access |= GENERIC_WRITE;
  const DWORD share = options.exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = options.overlapped ? FILE_FLAG_OVERLAPPED : 0;
  HANDLE handle = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHidHandle;
  return reinterpret_cast<HidHandle>(handle);
}

void WindowsHidPlatform::Close(HidHandle handle) {
  CloseHandle(AsWin32Handle(handle));
}

bool WindowsHidPlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
  HIDD_ATTRIBUTES system{};
  system.Size = sizeof(system);
  if (!HidD_GetAttributes(AsWin32Handle(handle), &system)) return false;
  attributes.size = system.Size;
  attributes.vendorId = system.VendorID;
  attributes.productId = system.ProductID;
  attributes.versionNumber = system.VersionNumber;
  return true;
}

bool WindowsHidPlatform::GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) {
  PHIDP_PREPARSED_DATA system = nullptr;
  if (!HidD_GetPreparsedData(AsWin32Handle(handle), &system)) return false;
  preparsed = system;
  return true;
}

std::uint32_t WindowsHidPlatform::GetCaps(HidPreparsedData preparsed, HidCaps& caps) {
  HIDP_CAPS system{};
  const NTSTATUS status = HidP_GetCaps(static_cast<PHIDP_PREPARSED_DATA>(preparsed), &system);
  caps.usage = system.Usage;
  caps.usagePage = system.UsagePage;
  caps.inputReportByteLength = system.InputReportByteLength;
  caps.outputReportByteLength = system.OutputReportByteLength;
  caps.featureReportByteLength = system.FeatureReportByteLength;
  return static_cast<std::uint32_t>(status);
}

void WindowsHidPlatform::FreePreparsedData(HidPreparsedData preparsed) {
  HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(preparsed));
}

std::ptrdiff_t WindowsHidPlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                               std::size_t length) {
  if (length > std::numeric_limits<DWORD>::max()) return -1;
  DWORD written = 0;
  if (!WriteFile(AsWin32Handle(handle), report, static_cast<DWORD>(length), &written, nullptr)) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(written);
}

bool WindowsHidPlatform::GetFeatureReport(HidHandle handle, std::uint8_t* buffer,
                                          std::size_t length) {
  // The class driver completes a feature read with the whole report or fails it.
  if (length > std::numeric_limits<ULONG>::max()) return false;
  return HidD_GetFeature(AsWin32Handle(handle), buffer, static_cast<ULONG>(length));
}

}  // namespace quorlink
