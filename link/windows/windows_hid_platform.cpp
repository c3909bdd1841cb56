/*
 * Carries out HID access through the Windows file, HID and device-notification functions and turns
 * their results into the platform interface's own types. Interface sets are heap-allocated
 * HidInterfaceList objects behind an opaque pointer: OpenInterfaceSet makes one, the lookups ask
 * it by index, and DestroyInterfaceSet deletes it. Device handles go from Open through the
 * attribute, capability and report calls to Close. The methods keep no record of what they hand
 * out, so the caller must give it back.
 */
#include "windows_hid_platform.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "adapter/windows/hid_interface_list.h"
#include "win32_hid_api.h"

namespace quorlink {
namespace {

// These sizes go into the size fields of the notification filters below; a header or packing
// setting that changes the layout stops the build here.
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32);
static_assert(sizeof(DEV_BROADCAST_HANDLE) == (sizeof(void*) == 4 ? 44 : 56));

adapter::HidInterfaceList* AsListing(HidInterfaceSet set) {
  return static_cast<adapter::HidInterfaceList*>(set);
}

HANDLE AsWin32Handle(HidHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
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
  auto listing = std::unique_ptr<adapter::HidInterfaceList>(
      new (std::nothrow) adapter::HidInterfaceList(HidInterfaceClass()));
  // A failed allocation and a failed listing look alike to the caller: null. On success the caller
  // owns the set until DestroyInterfaceSet.
  if (!listing || !listing->Listed()) return nullptr;
  return listing.release();
}

bool WindowsHidPlatform::EnumerateInterface(HidInterfaceSet set, std::uint32_t index) {
  return AsListing(set)->Select(index);
}

bool WindowsHidPlatform::GetInterfacePath(HidInterfaceSet set, std::uint32_t index,
                                          std::string& path) {
  return AsListing(set)->SelectedPath(index, path);
}

std::string WindowsHidPlatform::InterfaceDevice(HidInterfaceSet set, std::uint32_t index) {
  return AsListing(set)->SelectedUsbDevice(index);
}

std::string WindowsHidPlatform::AdapterPortId(HidInterfaceSet set, std::uint32_t index) {
  return AsListing(set)->SelectedAdapterPortId(index);
}

void WindowsHidPlatform::DestroyInterfaceSet(HidInterfaceSet set) {
  delete AsListing(set);
}

HidHandle WindowsHidPlatform::Open(const char* path, const HidOpenOptions& options) {
  // With neither read nor write asked for, access stays 0, which still lets attributes be queried.
  DWORD access = 0;
  if (options.read) access |= GENERIC_READ;
  if (options.write) access |= GENERIC_WRITE;
  // A share mode of 0 makes other opens of the device fail while this handle lives, and makes this
  // one fail if the device is already open elsewhere.
  const DWORD share = options.exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = options.overlapped ? FILE_FLAG_OVERLAPPED : 0;
  HANDLE handle = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null, so it is translated to the
  // interface's own marker.
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHidHandle;
  return reinterpret_cast<HidHandle>(handle);
}

void WindowsHidPlatform::Close(HidHandle handle) {
  CloseHandle(AsWin32Handle(handle));
}

bool WindowsHidPlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
  HIDD_ATTRIBUTES system{};
  // HidD_GetAttributes requires Size to be set beforehand. If it fails, the caller's attributes
  // stay untouched.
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
  // The system allocated this block; it must be handed to FreePreparsedData when done with.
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
  // The raw NTSTATUS goes back: success is HIDP_STATUS_SUCCESS (0x00110000), not 0. caps is
  // overwritten in either case, so the status decides whether its values count.
  return static_cast<std::uint32_t>(status);
}

void WindowsHidPlatform::FreePreparsedData(HidPreparsedData preparsed) {
  HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(preparsed));
}

std::ptrdiff_t WindowsHidPlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                               std::size_t length) {
  // A DWORD has 32 bits; the cast below would cut a larger length and write a different amount.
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
  // The buffer's first byte must hold the wanted report id on entry, and length counts that byte:
  // 65 for 64 data bytes.
  return HidD_GetFeature(AsWin32Handle(handle), buffer, static_cast<ULONG>(length));
}

}  // namespace quorlink
