#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hid_platform.h"

namespace quorlink::testing {

// One HID interface as the fake system presents it. The defaults describe the adapter's data
// collection (usage 0) with 65-byte output and feature reports.
struct FakeInterface {
  std::string path;
  std::string usbDevice;  // the device the collection belongs to; one adapter unless told
  // The adapter ID the listing tells for it; empty for a foreign device.
  std::string portId = "1-1";
  std::uint16_t vendorId = 0x1130;
  std::uint16_t productId = 0x0202;
  std::uint16_t usagePage = 1;
  std::uint16_t usage = 0;
  std::uint16_t outputReportByteLength = 65;
  std::uint16_t featureReportByteLength = 65;
  bool detailQueryFails = false;
  bool pathQueryThrows = false;  // std::bad_alloc, as a path copy that finds no memory
  bool openFails = false;
  bool attributesFail = false;
  bool preparsedDataFails = false;
  std::uint32_t capsStatus = kHidpStatusSuccess;
};

FakeInterface AdapterDataInterface(std::string path);
FakeInterface AdapterCommandInterface(std::string path);

struct WrittenReport {
  std::string path;  // of the handle written to
  std::vector<std::uint8_t> bytes;
};

struct FeatureRead {
  std::string path;
  std::size_t length = 0;
  std::uint8_t reportIdOnEntry = 0;
};

// A scripted HID platform that records every call made through it. Interfaces are listed in
// `interfaces` order; handles start at 100 so that they never look like a standard stream.
class FakePlatform final : public HidPlatform {
 public:
  // Script.
  std::vector<FakeInterface> interfaces;
  bool interfaceSetUnavailable = false;
  // Handle registrations answer null, as when the system refuses them.
  bool handleNotificationRefused = false;
  // Bytes the system reports for write number `index` (0-based over all writes); by default the
  // whole report. Return -1 for a failed write.
  std::function<std::ptrdiff_t(std::size_t index, std::size_t length)> writeOutcome;
  // Fills feature read number `index`; by default bytes 1.. get (index + position) & 0xFF.
  std::function<bool(std::size_t index, std::uint8_t* buffer, std::size_t length)> featureRead;

  // Record.
  std::vector<std::string> calls;  // e.g. "Open /hid/1", "Close /hid/1", "GetCaps /hid/1"
  std::vector<WrittenReport> writes;
  std::vector<FeatureRead> featureReads;

  // Forgets script and record; every handle and preparsed data given out must be released.
  void Reset();
  std::size_t OpenHandleCount() const { return openHandles_.size(); }
  std::size_t LivePreparsedDataCount() const { return livePreparsed_.size(); }
  std::vector<std::string> OpenPaths() const;
  // The calls whose text starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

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

  // The notification handle the fake gives for a handle registration.
  static HidNotifyHandle NotificationFor(HidHandle handle);

 private:
  const FakeInterface* InterfaceAt(const std::string& path) const;
  std::string PathOf(HidHandle handle) const;

  std::map<HidHandle, std::string> openHandles_;
  std::set<HidPreparsedData> livePreparsed_;
  std::map<HidPreparsedData, std::string> preparsedPaths_;
  HidHandle nextHandle_ = 100;
  int setToken_ = 0;
};

// The instance that ActivePlatform() returns in binaries linking quorlink_fake_platform. Never
// destroyed, so the library's unload hook can still close through it.
FakePlatform& TheFakePlatform();

}  // namespace quorlink::testing
