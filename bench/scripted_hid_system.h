#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hid_platform.h"

namespace bench {

// A HID system for timing discovery: `interfaceCount` interfaces, the adapter's data and command
// collections listed last, behind devices of another vendor that discovery must open, identify
// and close again. Every call costs the same whatever the number of interfaces, so that what
// grows with it is the link library's own work.
class ScriptedHidSystem final : public quorlink::HidPlatform {
 public:
  // At least the adapter's two collections.
  void Present(std::size_t interfaceCount);
  std::size_t OpenHandles() const { return openHandles_; }

  quorlink::HidNotifyHandle RegisterInterfaceClassNotification(
      quorlink::HidNotifyRecipient recipient) override;
  quorlink::HidNotifyHandle RegisterHandleNotification(quorlink::HidNotifyRecipient recipient,
                                                       quorlink::HidHandle handle) override;
  quorlink::HidInterfaceSet OpenInterfaceSet() override;
  bool EnumerateInterface(quorlink::HidInterfaceSet set, std::uint32_t index) override;
  bool GetInterfacePath(quorlink::HidInterfaceSet set, std::uint32_t index,
                        std::string& path) override;
  std::string InterfaceDevice(quorlink::HidInterfaceSet set, std::uint32_t index) override;
  std::string AdapterPortId(quorlink::HidInterfaceSet set, std::uint32_t index) override;
  void DestroyInterfaceSet(quorlink::HidInterfaceSet set) override;
  quorlink::HidHandle Open(const char* path, const quorlink::HidOpenOptions& options) override;
  void Close(quorlink::HidHandle handle) override;
  bool GetAttributes(quorlink::HidHandle handle, quorlink::HidAttributes& attributes) override;
  bool GetPreparsedData(quorlink::HidHandle handle, quorlink::HidPreparsedData& preparsed) override;
  std::uint32_t GetCaps(quorlink::HidPreparsedData preparsed, quorlink::HidCaps& caps) override;
  void FreePreparsedData(quorlink::HidPreparsedData preparsed) override;
  std::ptrdiff_t WriteReport(quorlink::HidHandle handle, const std::uint8_t* report,
                             std::size_t length) override;
  bool GetFeatureReport(quorlink::HidHandle handle, std::uint8_t* buffer,
                        std::size_t length) override;

 private:
  std::size_t interfaceCount_ = 0;
  std::size_t openHandles_ = 0;
  int token_ = 0;  // its address stands for the interface set and every registration
};

// The system the link library core talks to in the binary that links this file.
ScriptedHidSystem& TheScriptedHidSystem();

}  // namespace bench
