#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adapter_emulator.h"
#include "hid_platform.h"

namespace sim {

// The HID platform seam of the link library, served by emulated devices instead of the system:
// a list of interfaces (collections) in enumeration order, each either one collection of an
// AdapterEmulator or a foreign HID device that the link library must pass over. The platform
// does not own the adapters. An adapter that is off the bus disappears from new listings and
// refuses to be opened; handles opened before stay valid, but every transfer on them fails.
class VirtualHidPlatform : public quorlink::HidPlatform {
 public:
  enum class Role { kData, kCommand };

  struct ForeignDevice {
    quorlink::HidAttributes attributes;
    quorlink::HidCaps caps;
    bool openable = true;
  };

  // Adds one collection of `adapter` with the given output report length (report id included).
  // Each adapter takes the next port, virtual-1, virtual-2, ..., with its first collection.
  void AttachCollection(AdapterEmulator& adapter, Role role, std::uint16_t outputReportLength,
                        bool openable = true);
  // Both collections, data first unless commandFirst.
  void AttachAdapter(AdapterEmulator& adapter, std::uint16_t commandReportLength = 65,
                     std::uint16_t dataReportLength = 65, bool commandFirst = false,
                     bool openable = true);
  void AttachForeignDevice(const ForeignDevice& device);
  // The port ID of an attached adapter; empty for one never attached.
  std::string PortIdOf(const AdapterEmulator& adapter) const;
  // Whether a collection of the adapter has been opened since it was attached.
  bool WasOpened(const AdapterEmulator& adapter) const { return opened_.count(&adapter) != 0; }
  // Unplugs every interface, frees every port and forgets the discovery faults. Handles still open
  // go stale: I/O on them fails, closing them is fine, as for a device that went away.
  void DetachAll();

  // The n-th listing from now on (1 = the next) cannot be had, as when the system refuses it.
  void FailDiscovery(std::uint64_t n) { failedDiscoveries_.insert(discoveries_ + n); }
  // Time every output report and feature read takes, as a full-speed bus frame would.
  void SetReportDelay(std::chrono::microseconds delay) {
    reportDelay_ = delay;
    hostResumedAt_ = {};
  }

  // Bookkeeping for leak checks: what the link library holds right now, and misuse seen.
  std::size_t OpenHandles() const { return handles_.size(); }
  std::size_t StaleHandles() const { return staleHandles_.size(); }
  std::size_t LiveInterfaceSets() const { return liveSets_; }
  std::size_t LivePreparsedData() const { return livePreparsed_; }
  std::uint64_t InvalidHandleUses() const { return invalidHandleUses_; }

  // quorlink::HidPlatform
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
  struct Interface {
    std::string path;
    AdapterEmulator* adapter = nullptr;  // null for a foreign device
    Role role = Role::kData;
    ForeignDevice device;  // identity and capabilities as the system reports them
    std::string portId;    // empty for a foreign device
  };
  struct InterfaceSet {
    std::vector<std::size_t> present;  // indexes into interfaces_, as listed at the time
  };

  bool IsPresent(const Interface& interface) const;
  const Interface* Listed(quorlink::HidInterfaceSet set, std::uint32_t index) const;
  const Interface* Lookup(quorlink::HidHandle handle);
  void Delay();

  std::vector<Interface> interfaces_;
  std::map<const AdapterEmulator*, std::string> ports_;
  std::set<const AdapterEmulator*> opened_;
  std::map<quorlink::HidHandle, std::size_t> handles_;
  std::set<quorlink::HidHandle> staleHandles_;
  quorlink::HidHandle nextHandle_ = 100;
  std::set<std::uint64_t> failedDiscoveries_;
  std::uint64_t discoveries_ = 0;
  std::chrono::microseconds reportDelay_{0};
  // The virtual wire's clock: when the last report's time on the wire ran out, and when the host
  // had control back after it (the epoch before the first report).
  std::chrono::steady_clock::time_point wireFreeAt_{};
  std::chrono::steady_clock::time_point hostResumedAt_{};
  std::size_t liveSets_ = 0;
  std::size_t livePreparsed_ = 0;
  std::uint64_t invalidHandleUses_ = 0;
  int notifyToken_ = 0;  // its address stands for every registration
};

}  // namespace sim
