#pragma once

#include <string>

#include "../hid_platform.h"

namespace quorlink {

// The HID platform on Linux: every hidraw node of the adapter is one interface, its file descriptor
// the handle. Usage and report lengths come from the node's report descriptor.
class HidrawPlatform final : public HidPlatform {
 public:
  HidrawPlatform(std::string classDirectory = "/sys/class/hidraw",
                 std::string deviceDirectory = "/dev");

  // Linux sends no device-change notifications to a window: nothing is registered.
  HidNotifyHandle RegisterInterfaceClassNotification(HidNotifyRecipient recipient) override;
  HidNotifyHandle RegisterHandleNotification(HidNotifyRecipient recipient,
                                             HidHandle handle) override;

  HidInterfaceSet OpenInterfaceSet() override;
  bool EnumerateInterface(HidInterfaceSet set, std::uint32_t index) override;
  bool GetInterfacePath(HidInterfaceSet set, std::uint32_t index, std::string& path) override;
  std::string InterfaceDevice(HidInterfaceSet set, std::uint32_t index) override;
  // Every listed node is one of the adapter's: its USB port path (adapter/linux/hidraw_nodes.h).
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

 private:
  std::string classDirectory_;
  std::string deviceDirectory_;
};

}  // namespace quorlink
