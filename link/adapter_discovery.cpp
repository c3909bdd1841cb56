#include "adapter_discovery.h"

#include "adapter/adapter_identity.h"

#include <cstring>
#include <new>
#include <string>

namespace quorlink {

namespace {

DiscoveryMiss lastMiss = DiscoveryMiss::kNone;
// Set by OpenChannel when the system itself refused the path, as opposed to a collection that
// opened but turned out not to be the one wanted.
bool systemRefusedLastOpen = false;

// Gives back what a failed OpenChannel acquired so far; the record is left all zero (closed).
void AbandonOpen(HidChannel& channel, bool handleOpened) {
  HidPlatform& platform = ActivePlatform();
  if (handleOpened) platform.Close(channel.hDevice);
  if (channel.pPreparsed != nullptr) platform.FreePreparsedData(channel.pPreparsed);
  delete[] channel.szPath;
  delete[] channel.pOutReport;
  channel = HidChannel{};
}

// Only collections of the adapter with this ID are opened; every adapter's when null.
using PortFilter = const std::string*;

bool PassedOver(HidPlatform& platform, HidInterfaceSet set, std::uint32_t index,
                PortFilter wantedPort) {
  if (wantedPort == nullptr) return false;
  const std::string port = platform.AdapterPortId(set, index);
  return port.empty() || port != *wantedPort;
}

char* CopyPath(const char* path) {
  const std::size_t length = std::strlen(path);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy != nullptr) std::memcpy(copy, path, length + 1);
  return copy;
}

}  // namespace

bool PrepareReportBuffers(HidChannel& channel) {
  const std::uint16_t length = channel.hidCaps.outputReportByteLength;
  if (length < 2) return false;
  channel.pOutReport = new (std::nothrow) std::uint8_t[length]();
  return channel.pOutReport != nullptr;
}

bool OpenChannel(const char* path, bool bRead, bool bWrite, bool bOverlapped, bool bExclusive,
                 HidChannel& channel, HidNotifyRecipient hRecipient, std::uint16_t usagePage,
                 std::uint16_t usage) {
  HidPlatform& platform = ActivePlatform();
  CloseChannelsAtUnload();
  ReleaseChannel(channel);

  channel.szPath = CopyPath(path);
  if (channel.szPath == nullptr) return false;

  HidOpenOptions options;
  options.read = bRead;
  options.write = bWrite;
  options.overlapped = bOverlapped;
  options.exclusive = bExclusive;
  channel.hDevice = platform.Open(channel.szPath, options);
  systemRefusedLastOpen = channel.hDevice == kInvalidHidHandle;
  if (systemRefusedLastOpen) {
    AbandonOpen(channel, false);
    return false;
  }
  channel.bRead = bRead;
  channel.bWrite = bWrite;
  channel.bOverlapped = bOverlapped;
  channel.bExclusive = bExclusive;

  // Identity before anything is read from the descriptor: a foreign device is closed at once.
  if (!platform.GetAttributes(channel.hDevice, channel.hidAttrs) ||
      channel.hidAttrs.vendorId != adapter::kVendorId ||
      channel.hidAttrs.productId != adapter::kProductId) {
    AbandonOpen(channel, true);
    return false;
  }
  if (!platform.GetPreparsedData(channel.hDevice, channel.pPreparsed)) {
    channel.pPreparsed = nullptr;
    AbandonOpen(channel, true);
    return false;
  }
  if (platform.GetCaps(channel.pPreparsed, channel.hidCaps) != kHidpStatusSuccess ||
      channel.hidCaps.usagePage != usagePage || channel.hidCaps.usage != usage) {
    AbandonOpen(channel, true);
    return false;
  }
  if (!PrepareReportBuffers(channel)) {
    AbandonOpen(channel, true);
    return false;
  }

  channel.hNotify = platform.RegisterHandleNotification(hRecipient, channel.hDevice);
  channel.bNotifyRegistered = 1;
  return true;
}

namespace {

int DiscoverChannels(HidNotifyRecipient hRecipient, PortFilter wantedPort) {
  HidPlatform& platform = ActivePlatform();
  // The registration is never stored nor undone: nothing in the library reacts to it.
  platform.RegisterInterfaceClassNotification(hRecipient);

  // A fresh discovery: nothing an earlier one opened is kept (releasing also clears hNotify and
  // bNotifyRegistered).
  ReleaseAllChannels();
  bool dataFound = false;
  bool commandFound = false;
  lastMiss = DiscoveryMiss::kNoAdapter;

  HidInterfaceSet set = platform.OpenInterfaceSet();
  if (set == nullptr) return 0;

  std::string path;
  // The USB device of the first channel found: the other channel must be a collection of the
  // same device, so that two attached adapters are never mixed.
  std::string adapterDevice;
  for (std::uint32_t index = 0; platform.EnumerateInterface(set, index); ++index) {
    if (!platform.GetInterfacePath(set, index, path)) {
      platform.DestroyInterfaceSet(set);
      return 0;
    }
    if (PassedOver(platform, set, index, wantedPort)) continue;
    const std::string device = platform.InterfaceDevice(set, index);
    if ((dataFound || commandFound) && device != adapterDevice) continue;
    bool dataFoundHere = false;
    if (!dataFound) {
      dataFoundHere = OpenChannel(path.c_str(), true, true, false, false, DataChannel, hRecipient,
                                  adapter::kUsagePage, adapter::kDataUsage);
      dataFound = dataFoundHere;
    }
    bool commandFoundHere = false;
    if (!commandFound && !dataFoundHere) {
      commandFoundHere = OpenChannel(path.c_str(), true, true, false, false, CommandChannel,
                                     hRecipient, adapter::kUsagePage, adapter::kCommandUsage);
      commandFound = commandFoundHere;
    }
    const bool openedHere = dataFoundHere || commandFoundHere;
    // Only a collection that the listing shows as the adapter's counts: a foreign device that
    // cannot be opened says nothing about the adapter.
    if (!openedHere && systemRefusedLastOpen && !platform.AdapterPortId(set, index).empty()) {
      lastMiss = DiscoveryMiss::kAdapterNotOpened;
    }
    if (dataFound || commandFound) adapterDevice = device;
    if (dataFound && commandFound) break;
  }
  platform.DestroyInterfaceSet(set);
  return dataFound && commandFound ? 1 : 0;
}

int Discover(HidNotifyRecipient hRecipient, PortFilter wantedPort) {
  const int found = DiscoverChannels(hRecipient, wantedPort);
  if (found) lastMiss = DiscoveryMiss::kNone;
  return found;
}

}  // namespace

int FindAdapter(HidNotifyRecipient hRecipient) {
  return Discover(hRecipient, nullptr);
}

int FindAdapterAt(HidNotifyRecipient hRecipient, const std::string& portId) {
  return Discover(hRecipient, &portId);
}

DiscoveryMiss LastDiscoveryMiss() {
  return lastMiss;
}

}  // namespace quorlink
