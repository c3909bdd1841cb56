#pragma once

#include "../hid_platform.h"

namespace quorlink {

// The HID platform of a Windows system: SetupAPI lists the HID interfaces, the HID class library
// gives attributes, capabilities and feature reports, and plain file handles carry output reports.
class WindowsHidPlatform final : public HidPlatform {
 public:
  HidNotifyHandle RegisterInterfaceClassNotification(HidNotifyRecipient recipient) override;
  HidNotifyHandle RegisterHandleNotification(HidNotifyRecipient recipient,
                                             HidHandle handle) override;

  HidInterfaceSet OpenInterfaceSet() override;
  bool EnumerateInterface(HidInterfaceSet set, std::uint32_t index) override;
  bool GetInterfacePath(HidInterfaceSet set, std::uint32_t index, std::string& path) override;
  // The device instance ID of the USB device the collection belongs to (see the detail query).
  std::string InterfaceDevice(HidInterfaceSet set, std::uint32_t index) override;
  // The port location of that USB device (adapter/windows/usb_port_id.h), for collections whose
  // path names the adapter.
  std::string AdapterPortId(HidInterfaceSet set, std::uint32_t index) override;
  void DestroyInterfaceSet(HidInterfaceSet set) override;

  HidHandle Open(const char* path, const HidOpenOptions& options) override;
  void Close(HidHandle handle) override;
  bool GetAttributes(HidHandle handle, HidAttributes& attributes) override;
  bool GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) override;
  std::uint32_t GetCaps(HidPreparsedData preparsed, HidCaps& caps) override;
  void FreePreparsedData(HidPreparsedData preparsed) override;

  std::ptrdiff_t WriteReport(HidHandle handle, const std::uint8_t* report,
                             std::size_t length) override;
  bool GetFeatureReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) override;
};

}  // namespace quorlink
