#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hid_platform.h"
#include "windows_hid_platform.h"

namespace quorlink::testing {

// The real Windows backend with a record of what crossed it: which interfaces the walk listed,
// which identities it read, and which handles, preparsed data and listings are still held.
class RecordingPlatform final : public HidPlatform {
 public:
  struct Identity {
    std::uint16_t vendorId;
    std::uint16_t productId;
  };

  std::vector<std::string> listedPaths;
  std::set<std::string> openedPaths;
  std::vector<Identity> identities;
  std::set<HidHandle> liveHandles;
  std::set<HidPreparsedData> livePreparsedData;
  std::set<HidInterfaceSet> liveListings;

  void Forget();

  HidNotifyHandle RegisterInterfaceClassNotification(HidNotifyRecipient recipient) override;
  HidNotifyHandle RegisterHandleNotification(HidNotifyRecipient recipient,
                                             HidHandle handle) override;
  HidInterfaceSet OpenInterfaceSet() override;
  bool EnumerateInterface(HidInterfaceSet set, std::uint32_t index) override;
  bool GetInterfacePath(HidInterfaceSet set, std::uint32_t index, std::string& path) override;
  std::string InterfaceDevice(HidInterfaceSet set, std::uint32_t index) override;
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
  WindowsHidPlatform system_;
};

// The instance that ActivePlatform() returns in the Windows test program.
RecordingPlatform& TheRecordingPlatform();

}  // namespace quorlink::testing
