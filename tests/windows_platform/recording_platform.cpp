/*
 * Puts a recorder between the code under test and the real Windows backend by defining
 * ActivePlatform() to return one shared instance. Calls are passed on to the backend with their
 * results unchanged, and some leave a record on the way. Listings, handles and preparsed data
 * enter a live set when acquired and leave it when released, so whatever remains there is still
 * held. Listed paths, opened paths and identities instead pile up until Forget() is called.
 */
#include "recording_platform.h"

namespace quorlink {

HidPlatform& ActivePlatform() {
  return testing::TheRecordingPlatform();
}

namespace testing {

RecordingPlatform& TheRecordingPlatform() {
  // Never destroyed: the channels are closed through it when the program ends.
  static RecordingPlatform* const platform = new RecordingPlatform();
  return *platform;
}

// The live sets are kept on purpose: a handle opened before this call is still held after it, and
// clearing them would hide that.
void RecordingPlatform::Forget() {
  listedPaths.clear();
  openedPaths.clear();
  identities.clear();
}

HidNotifyHandle RecordingPlatform::RegisterInterfaceClassNotification(
    HidNotifyRecipient recipient) {
  return system_.RegisterInterfaceClassNotification(recipient);
}

HidNotifyHandle RecordingPlatform::RegisterHandleNotification(HidNotifyRecipient recipient,
                                                              HidHandle handle) {
  return system_.RegisterHandleNotification(recipient, handle);
}

HidInterfaceSet RecordingPlatform::OpenInterfaceSet() {
  HidInterfaceSet set = system_.OpenInterfaceSet();
  // A null set means the listing failed, so there is nothing to release later.
  if (set != nullptr) liveListings.insert(set);
  return set;
}

bool RecordingPlatform::EnumerateInterface(HidInterfaceSet set, std::uint32_t index) {
  return system_.EnumerateInterface(set, index);
}

bool RecordingPlatform::GetInterfacePath(HidInterfaceSet set, std::uint32_t index,
                                         std::string& path) {
  if (!system_.GetInterfacePath(set, index, path)) return false;
  // Repeated walks append the same path again, in the order listed.
  listedPaths.push_back(path);
  return true;
}

std::string RecordingPlatform::InterfaceDevice(HidInterfaceSet set, std::uint32_t index) {
  return system_.InterfaceDevice(set, index);
}

std::string RecordingPlatform::AdapterPortId(HidInterfaceSet set, std::uint32_t index) {
  return system_.AdapterPortId(set, index);
}

void RecordingPlatform::DestroyInterfaceSet(HidInterfaceSet set) {
  liveListings.erase(set);
  system_.DestroyInterfaceSet(set);
}

HidHandle RecordingPlatform::Open(const char* path, const HidOpenOptions& options) {
  const HidHandle handle = system_.Open(path, options);
  // A failed open leaves no record. A path opened twice appears once in openedPaths, but each open
  // handle has its own entry in liveHandles.
  if (handle != kInvalidHidHandle) {
    openedPaths.insert(path);
    liveHandles.insert(handle);
  }
  return handle;
}

void RecordingPlatform::Close(HidHandle handle) {
  liveHandles.erase(handle);
  system_.Close(handle);
}

bool RecordingPlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
  if (!system_.GetAttributes(handle, attributes)) return false;
  // The IDs are read only after success, when the backend has filled the attributes.
  identities.push_back({attributes.vendorId, attributes.productId});
  return true;
}

bool RecordingPlatform::GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) {
  if (!system_.GetPreparsedData(handle, preparsed)) return false;
  livePreparsedData.insert(preparsed);
  return true;
}

std::uint32_t RecordingPlatform::GetCaps(HidPreparsedData preparsed, HidCaps& caps) {
  return system_.GetCaps(preparsed, caps);
}

void RecordingPlatform::FreePreparsedData(HidPreparsedData preparsed) {
  // Erasing a value that was never recorded does nothing, and the call still reaches the backend.
  livePreparsedData.erase(preparsed);
  system_.FreePreparsedData(preparsed);
}

std::ptrdiff_t RecordingPlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                              std::size_t length) {
  return system_.WriteReport(handle, report, length);
}

bool RecordingPlatform::GetFeatureReport(HidHandle handle, std::uint8_t* buffer,
                                         std::size_t length) {
  return system_.GetFeatureReport(handle, buffer, length);
}

}  // namespace testing
}  // namespace quorlink
