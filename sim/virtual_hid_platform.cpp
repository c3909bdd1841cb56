/*
 * Plays the system's HID layer for the link library, in memory. Attaching fills interfaces_ in
 * listing order; the library then lists them through an interface set, opens one by its path and
 * exchanges reports through the handle. Sets and handles hold indices into interfaces_, so neither
 * stays usable after DetachAll(). Reports go to the emulator behind the interface; a foreign
 * device has none. Counts of live sets, live preparsed data and invalid handle uses show how the
 * library treats its resources.
 */
#include "virtual_hid_platform.h"

#include <thread>

namespace sim {

using quorlink::HidHandle;
using quorlink::kInvalidHidHandle;

// Both collections of an adapter get the same port id, since ports_ is keyed by the adapter's
// address. Ports are numbered by first attachment: the first adapter gets virtual-1, the next
// virtual-2.
void VirtualHidPlatform::AttachCollection(AdapterEmulator& adapter, Role role,
                                          std::uint16_t outputReportLength, bool openable) {
  Interface interface;
  // The index keeps paths distinct, which Open() needs because it finds an interface by path
  // alone.
  interface.path = "virtual-hid/" + std::to_string(interfaces_.size()) +
                   (role == Role::kData ? "/data" : "/command");
  interface.adapter = &adapter;
  interface.role = role;
  auto port = ports_.find(&adapter);
  if (port == ports_.end()) {
    port = ports_.emplace(&adapter, "virtual-" + std::to_string(ports_.size() + 1)).first;
  }
  interface.portId = port->second;
  interface.device.attributes = {sizeof(quorlink::HidAttributes), adapter::kVendorId,
                                 adapter::kProductId, 0x0100};
  interface.device.caps.usagePage = adapter::kUsagePage;
  interface.device.caps.usage = role == Role::kData ? adapter::kDataUsage : adapter::kCommandUsage;
  interface.device.caps.outputReportByteLength = outputReportLength;
  interface.device.caps.featureReportByteLength =
      role == Role::kData ? static_cast<std::uint16_t>(adapter.Config().featureReportLength) : 0;
  interface.device.openable = openable;
  interfaces_.push_back(interface);
}

void VirtualHidPlatform::AttachAdapter(AdapterEmulator& adapter, std::uint16_t commandReportLength,
                                       std::uint16_t dataReportLength, bool commandFirst,
                                       bool openable) {
  if (commandFirst) AttachCollection(adapter, Role::kCommand, commandReportLength, openable);
  AttachCollection(adapter, Role::kData, dataReportLength, openable);
  if (!commandFirst) AttachCollection(adapter, Role::kCommand, commandReportLength, openable);
}

void VirtualHidPlatform::AttachForeignDevice(const ForeignDevice& device) {
  Interface interface;
  interface.path = "virtual-hid/" + std::to_string(interfaces_.size()) + "/foreign";
  interface.device = device;
  interfaces_.push_back(interface);
}

std::string VirtualHidPlatform::PortIdOf(const AdapterEmulator& adapter) const {
  const auto port = ports_.find(&adapter);
  return port == ports_.end() ? std::string() : port->second;
}

void VirtualHidPlatform::DetachAll() {
  interfaces_.clear();
  ports_.clear();
  opened_.clear();
  // Remembered as stale so that the library may still close these handles, or fail when using
  // them, without it counting as misuse. This has to happen before handles_ is cleared.
  for (const auto& [handle, interface] : handles_) staleHandles_.insert(handle);
  handles_.clear();
  failedDiscoveries_.clear();
}

// The recipient is ignored. The address of a member serves as a non-null notification handle.
quorlink::HidNotifyHandle VirtualHidPlatform::RegisterInterfaceClassNotification(
    quorlink::HidNotifyRecipient) {
  return &notifyToken_;
}

quorlink::HidNotifyHandle VirtualHidPlatform::RegisterHandleNotification(
    quorlink::HidNotifyRecipient, HidHandle) {
  return &notifyToken_;
}

quorlink::HidInterfaceSet VirtualHidPlatform::OpenInterfaceSet() {
  // Each call counts as a discovery, refused ones included, and a planned failure is used up when
  // its number comes.
  if (failedDiscoveries_.erase(++discoveries_) > 0) return nullptr;
  auto* set = new InterfaceSet;
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    // The set is a snapshot: an adapter unplugged later stays in it, so Open() checks presence
    // again.
    if (IsPresent(interfaces_[i])) set->present.push_back(i);
  }
  ++liveSets_;
  return set;
}

bool VirtualHidPlatform::EnumerateInterface(quorlink::HidInterfaceSet set, std::uint32_t index) {
  return set != nullptr && index < static_cast<InterfaceSet*>(set)->present.size();
}

bool VirtualHidPlatform::GetInterfacePath(quorlink::HidInterfaceSet set, std::uint32_t index,
                                          std::string& path) {
  const Interface* interface = Listed(set, index);
  if (interface == nullptr) return false;
  path = interface->path;
  return true;
}

// The collections of one emulated adapter form one device; a foreign device is a device of its own.
std::string VirtualHidPlatform::InterfaceDevice(quorlink::HidInterfaceSet set,
                                                std::uint32_t index) {
  const Interface* interface = Listed(set, index);
  if (interface == nullptr) return {};
  if (interface->adapter == nullptr) return interface->path;
  return "adapter@" + std::to_string(reinterpret_cast<std::uintptr_t>(interface->adapter));
}

std::string VirtualHidPlatform::AdapterPortId(quorlink::HidInterfaceSet set, std::uint32_t index) {
  const Interface* interface = Listed(set, index);
  return interface == nullptr ? std::string() : interface->portId;
}

void VirtualHidPlatform::DestroyInterfaceSet(quorlink::HidInterfaceSet set) {
  if (set == nullptr) return;
  delete static_cast<InterfaceSet*>(set);
  --liveSets_;
}

HidHandle VirtualHidPlatform::Open(const char* path, const quorlink::HidOpenOptions&) {
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    const Interface& interface = interfaces_[i];
    if (interface.path != path) continue;
    if (!IsPresent(interface) || !interface.device.openable) return kInvalidHidHandle;
    // Numbers rise and are not reused, so a stale handle cannot match a later one. A path can be
    // opened several times, each time with its own handle.
    const HidHandle handle = nextHandle_++;
    handles_[handle] = i;
    // Close() does not undo this entry; DetachAll() clears it.
    if (interface.adapter != nullptr) opened_.insert(interface.adapter);
    return handle;
  }
  return kInvalidHidHandle;
}

void VirtualHidPlatform::Close(HidHandle handle) {
  // A handle leaves whichever container holds it, so one close is fine, also after DetachAll(),
  // and a second one counts as an invalid use.
  if (handles_.erase(handle) == 0 && staleHandles_.erase(handle) == 0) ++invalidHandleUses_;
}

bool VirtualHidPlatform::GetAttributes(HidHandle handle, quorlink::HidAttributes& attributes) {
  const Interface* interface = Lookup(handle);
  if (interface == nullptr) return false;
  attributes = interface->device.attributes;
  return true;
}

bool VirtualHidPlatform::GetPreparsedData(HidHandle handle, quorlink::HidPreparsedData& preparsed) {
  const Interface* interface = Lookup(handle);
  if (interface == nullptr) return false;
  // A heap copy of the caps, independent of the handle, which the caller must give back through
  // FreePreparsedData(). livePreparsed_ counts those still out.
  preparsed = new quorlink::HidCaps(interface->device.caps);
  ++livePreparsed_;
  return true;
}

std::uint32_t VirtualHidPlatform::GetCaps(quorlink::HidPreparsedData preparsed,
                                          quorlink::HidCaps& caps) {
  if (preparsed == nullptr) return 0;
  caps = *static_cast<quorlink::HidCaps*>(preparsed);
  return quorlink::kHidpStatusSuccess;
}

void VirtualHidPlatform::FreePreparsedData(quorlink::HidPreparsedData preparsed) {
  if (preparsed == nullptr) return;
  delete static_cast<quorlink::HidCaps*>(preparsed);
  --livePreparsed_;
}

std::ptrdiff_t VirtualHidPlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                               std::size_t length) {
  const Interface* interface = Lookup(handle);
  if (interface == nullptr) return -1;
  // The delay precedes the length check, so a report refused for its length also takes its time on
  // the wire.
  Delay();
  if (interface->adapter == nullptr) return static_cast<std::ptrdiff_t>(length);
  AdapterEmulator& adapter = *interface->adapter;
  if (length != interface->device.caps.outputReportByteLength) {
    // The system refuses a report that is not exactly as long as the collection declares.
    adapter.Log().Record("output report of " + std::to_string(length) +
                         " bytes on a collection that declares " +
                         std::to_string(interface->device.caps.outputReportByteLength));
    return -1;
  }
  // The role picks the emulator's entry point. A report that the emulator does not take reaches
  // the caller as a failed write, -1.
  const bool taken = interface->role == Role::kData ? adapter.OnDataReport(report, length)
                                                    : adapter.OnCommandReport(report, length);
  return taken ? static_cast<std::ptrdiff_t>(length) : -1;
}

bool VirtualHidPlatform::GetFeatureReport(HidHandle handle, std::uint8_t* buffer,
                                          std::size_t length) {
  const Interface* interface = Lookup(handle);
  if (interface == nullptr || interface->adapter == nullptr) return false;
  Delay();
  if (interface->role != Role::kData) {
    interface->adapter->Log().Record("feature read on the command collection, which has none");
    return false;
  }
  // The read succeeds only when the emulator's count equals the buffer length: 33 bytes for a
  // buffer of 65 is a failure.
  return interface->adapter->OnFeatureRead(buffer, length) == length;
}

bool VirtualHidPlatform::IsPresent(const Interface& interface) const {
  return interface.adapter == nullptr || interface.adapter->IsPluggedIn();
}

const VirtualHidPlatform::Interface* VirtualHidPlatform::Listed(quorlink::HidInterfaceSet set,
                                                                std::uint32_t index) const {
  if (set == nullptr || index >= static_cast<InterfaceSet*>(set)->present.size()) return nullptr;
  return &interfaces_[static_cast<InterfaceSet*>(set)->present[index]];
}

const VirtualHidPlatform::Interface* VirtualHidPlatform::Lookup(HidHandle handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) {
    // A handle that was never issued or is already closed counts as misuse; one cut off by
    // DetachAll() just fails.
    if (staleHandles_.count(handle) == 0) ++invalidHandleUses_;
    return nullptr;
  }
  return &interfaces_[found->second];
}

// A report holds the wire for reportDelay_, and the host's own time between two reports counts
// in full; how late the system woke the host after the previous report does not. Sleeping
// reportDelay_ for every report would add that lateness each time (a 1 ms sleep takes 1.2 ms on
// a loaded machine) and make the virtual wire slower than the one it stands for.
void VirtualHidPlatform::Delay() {
  if (reportDelay_.count() <= 0) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  // The zero time point means that no report has been delayed yet. Without this case the clock's
  // whole reading would count as host time.
  const bool firstReport = hostResumedAt_ == Clock::time_point{};
  // With a delay of 1000 microseconds, a first report at 0 frees the wire at 1000. If the host
  // wakes at 1200 and sends again at 1300, its own time is 100, so the wire is next free at 1000 +
  // 100 + 1000 = 2100, not 2300.
  wireFreeAt_ = (firstReport ? now : wireFreeAt_ + (now - hostResumedAt_)) + reportDelay_;
  std::this_thread::sleep_until(wireFreeAt_);
  hostResumedAt_ = Clock::now();
}

}  // namespace sim
