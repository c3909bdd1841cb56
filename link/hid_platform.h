#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorlink {

// Handle on one opened HID collection. Wide enough for a Windows HANDLE; a POSIX backend stores
// its file descriptor. kInvalidHidHandle plays the part of INVALID_HANDLE_VALUE.
using HidHandle = std::intptr_t;
inline constexpr HidHandle kInvalidHidHandle = -1;

// Backend-owned opaque values.
using HidInterfaceSet = void*;     // a listing of the present HID interfaces
using HidPreparsedData = void*;    // a collection's parsed report descriptor
using HidNotifyHandle = void*;     // a device-change registration
using HidNotifyRecipient = void*;  // a window that receives device-change notifications

inline constexpr std::uint32_t kHidpStatusSuccess = 0x00110000;

struct HidAttributes {
  std::uint32_t size = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

// The top-level collection's capabilities. Report lengths count the report-id byte.
struct HidCaps {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
  std::uint16_t featureReportByteLength = 0;
};

struct HidOpenOptions {
  bool read = true;
  bool write = true;
  bool overlapped = false;
  bool exclusive = false;
};

// The narrow seam between the link library and the operating system. Discovery and the report
// transport call the system only through it; each backend (Linux hidraw, Windows SetupAPI/HID,
// the virtual adapter, test fakes) implements it once. Every call is synchronous.
class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // Device-change registrations. The library stores what they return but never reacts to it.
  virtual HidNotifyHandle RegisterInterfaceClassNotification(HidNotifyRecipient recipient) = 0;
  virtual HidNotifyHandle RegisterHandleNotification(HidNotifyRecipient recipient,
                                                     HidHandle handle) = 0;

  // Listing: nullptr when no listing can be had.
  virtual HidInterfaceSet OpenInterfaceSet() = 0;
  // False past the last member and on any other failure: the walk ends there.
  virtual bool EnumerateInterface(HidInterfaceSet set, std::uint32_t index) = 0;
  // The path of member `index`; false when the detail query (or its buffer) fails.
  virtual bool GetInterfacePath(HidInterfaceSet set, std::uint32_t index, std::string& path) = 0;
  // Names the USB device that member `index` belongs to: equal for the collections of one device,
  // different for two devices. Empty when the system does not tell. Asked after GetInterfacePath
  // of that member.
  virtual std::string InterfaceDevice(HidInterfaceSet set, std::uint32_t index) = 0;
  // The ID of the adapter that member `index` belongs to (adapter/port_id.h), as the listing
  // tells it without opening anything: the same for the collections of one adapter, and for the
  // port the adapter is plugged into. Empty when the listing does not show the member as a
  // collection of the adapter. Asked after GetInterfacePath of that member.
  virtual std::string AdapterPortId(HidInterfaceSet set, std::uint32_t index) = 0;
  virtual void DestroyInterfaceSet(HidInterfaceSet set) = 0;

  // kInvalidHidHandle on failure.
  virtual HidHandle Open(const char* path, const HidOpenOptions& options) = 0;
  virtual void Close(HidHandle handle) = 0;
  virtual bool GetAttributes(HidHandle handle, HidAttributes& attributes) = 0;
  virtual bool GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) = 0;
  // A status, kHidpStatusSuccess on success.
  virtual std::uint32_t GetCaps(HidPreparsedData preparsed, HidCaps& caps) = 0;
  virtual void FreePreparsedData(HidPreparsedData preparsed) = 0;

  // One synchronous write of one whole output report (byte 0 is the report id). Returns the
  // number of bytes the system wrote, or -1 when the write failed.
  virtual std::ptrdiff_t WriteReport(HidHandle handle, const std::uint8_t* report,
                                     std::size_t length) = 0;
  // One feature report read into `buffer` of `length` bytes; byte 0 holds the report id on
  // entry. False on failure, and also when fewer than `length` bytes arrived.
  virtual bool GetFeatureReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) = 0;
};

// The platform this build of the library talks to. Each final library (the real one, the
// virtual-adapter one, a test binary) links exactly one definition of it.
HidPlatform& ActivePlatform();

}  // namespace quorlink
