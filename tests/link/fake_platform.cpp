/*
 * Stands in for the HID system with plain in-memory state that a test scripts. Opening a path
 * looks it up among the scripted interfaces and hands out a numbered handle; later calls turn that
 * handle back into its path and find the interface again, so a change to the script also affects
 * handles already open. Text records are mostly written before the outcome is decided, which keeps
 * refused calls visible. Live handles and preparsed blocks are tracked apart from script and
 * records, so a leak can still be counted at the end of a test.
 */
#include "fake_platform.h"

#include <algorithm>
#include <new>

namespace quorlink::testing {

FakeInterface AdapterDataInterface(std::string path) {
  FakeInterface data;
  data.path = std::move(path);
  data.usage = 0;
  return data;
}

FakeInterface AdapterCommandInterface(std::string path) {
  FakeInterface command;
  command.path = std::move(path);
  command.usage = 3;
  return command;
}

// Open handles, live preparsed data and the next handle number are left as they are: anything not
// released before this call still counts as open afterwards.
void FakePlatform::Reset() {
  interfaces.clear();
  interfaceSetUnavailable = false;
  handleNotificationRefused = false;
  writeOutcome = nullptr;
  featureRead = nullptr;
  calls.clear();
  writes.clear();
  featureReads.clear();
}

std::vector<std::string> FakePlatform::OpenPaths() const {
  std::vector<std::string> paths;
  for (const auto& [handle, path] : openHandles_) paths.push_back(path);
  // The map runs in handle order, which is the order of opening; sorting makes the result
  // independent of it. A path opened twice is listed twice.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> FakePlatform::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& call : calls) {
    if (call.starts_with(prefix)) matching.push_back(call);
  }
  return matching;
}

// Handle 100 (0x64) gives 0x1064. The offset keeps the result away from null and from the 0x77 of
// the class registration.
HidNotifyHandle FakePlatform::NotificationFor(HidHandle handle) {
  return reinterpret_cast<HidNotifyHandle>(handle + 0x1000);
}

HidNotifyHandle FakePlatform::RegisterInterfaceClassNotification(HidNotifyRecipient recipient) {
  calls.push_back(recipient == nullptr ? "RegisterInterfaceClassNotification"
                                       : "RegisterInterfaceClassNotification recipient");
  return reinterpret_cast<HidNotifyHandle>(0x77);
}

HidNotifyHandle FakePlatform::RegisterHandleNotification(HidNotifyRecipient, HidHandle handle) {
  calls.push_back("RegisterHandleNotification " + PathOf(handle));
  return handleNotificationRefused ? nullptr : NotificationFor(handle);
}

HidInterfaceSet FakePlatform::OpenInterfaceSet() {
  calls.push_back("OpenInterfaceSet");
  return interfaceSetUnavailable ? nullptr : &setToken_;
}

bool FakePlatform::EnumerateInterface(HidInterfaceSet, std::uint32_t index) {
  calls.push_back("EnumerateInterface " + std::to_string(index));
  // A caller that walks the set until this returns false leaves one record more than there are
  // interfaces: two interfaces give the indexes 0, 1 and 2.
  return index < interfaces.size();
}

bool FakePlatform::GetInterfacePath(HidInterfaceSet, std::uint32_t index, std::string& path) {
  calls.push_back("GetInterfacePath " + std::to_string(index));
  // A failing detail query wins over a throwing path query, and both leave `path` as it was.
  if (index >= interfaces.size() || interfaces[index].detailQueryFails) return false;
  if (interfaces[index].pathQueryThrows) throw std::bad_alloc();
  path = interfaces[index].path;
  return true;
}

// Neither this lookup nor AdapterPortId adds to `calls`, so they don't show in an expected call
// sequence. An index past the end gives an empty string.
std::string FakePlatform::InterfaceDevice(HidInterfaceSet, std::uint32_t index) {
  return index < interfaces.size() ? interfaces[index].usbDevice : std::string();
}

std::string FakePlatform::AdapterPortId(HidInterfaceSet, std::uint32_t index) {
  return index < interfaces.size() ? interfaces[index].portId : std::string();
}

void FakePlatform::DestroyInterfaceSet(HidInterfaceSet) {
  calls.push_back("DestroyInterfaceSet");
}

HidHandle FakePlatform::Open(const char* path, const HidOpenOptions& options) {
  calls.push_back(std::string("Open ") + path + (options.read ? " r" : "") +
                  (options.write ? " w" : "") + (options.overlapped ? " overlapped" : "") +
                  (options.exclusive ? " exclusive" : ""));
  const FakeInterface* found = InterfaceAt(path);
  // A refused open is already recorded but uses up no handle number.
  if (found == nullptr || found->openFails) return kInvalidHidHandle;
  const HidHandle handle = nextHandle_++;
  openHandles_[handle] = path;
  return handle;
}

void FakePlatform::Close(HidHandle handle) {
  // The path has to be looked up before the erase, or the record would read "Close <closed 100>".
  // A second close of the same handle does read like that and erases nothing.
  calls.push_back("Close " + PathOf(handle));
  openHandles_.erase(handle);
}

bool FakePlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
  const std::string path = PathOf(handle);
  calls.push_back("GetAttributes " + path);
  const FakeInterface* found = InterfaceAt(path);
  if (found == nullptr || found->attributesFail) return false;
  attributes.size = sizeof(HidAttributes);
  attributes.vendorId = found->vendorId;
  attributes.productId = found->productId;
  return true;
}

bool FakePlatform::GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) {
  const std::string path = PathOf(handle);
  calls.push_back("GetPreparsedData " + path);
  const FakeInterface* found = InterfaceAt(path);
  if (found == nullptr || found->preparsedDataFails) return false;
  // The int only supplies a unique address to serve as the key. The caller owns the block until
  // FreePreparsedData.
  preparsed = new int(0);
  livePreparsed_.insert(preparsed);
  preparsedPaths_[preparsed] = path;
  return true;
}

std::uint32_t FakePlatform::GetCaps(HidPreparsedData preparsed, HidCaps& caps) {
  // The path is found through the block and not through a handle, so this still works after the
  // handle is closed. An unknown or freed block is recorded as "?".
  const std::string path = preparsedPaths_.count(preparsed) ? preparsedPaths_[preparsed] : "?";
  calls.push_back("GetCaps " + path);
  const FakeInterface* found = InterfaceAt(path);
  if (found == nullptr) return 0;
  if (found->capsStatus != kHidpStatusSuccess) return found->capsStatus;
  caps = HidCaps{};
  caps.usagePage = found->usagePage;
  caps.usage = found->usage;
  caps.outputReportByteLength = found->outputReportByteLength;
  caps.featureReportByteLength = found->featureReportByteLength;
  return kHidpStatusSuccess;
}

void FakePlatform::FreePreparsedData(HidPreparsedData preparsed) {
  const std::string path = preparsedPaths_.count(preparsed) ? preparsedPaths_[preparsed] : "?";
  calls.push_back("FreePreparsedData " + path);
  // Only a block still in the live set is deleted, so freeing it again is recorded but deletes
  // nothing.
  if (livePreparsed_.erase(preparsed) != 0) delete static_cast<int*>(preparsed);
  preparsedPaths_.erase(preparsed);
}

std::ptrdiff_t FakePlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                         std::size_t length) {
  const std::string path = PathOf(handle);
  calls.push_back("WriteReport " + path);
  const std::size_t index = writes.size();
  // The report is stored before the outcome is known, so failed writes also appear in `writes` and
  // count towards the index given to `writeOutcome`.
  writes.push_back({path, std::vector<std::uint8_t>(report, report + length)});
  if (!openHandles_.count(handle)) return -1;
  return writeOutcome ? writeOutcome(index, length) : static_cast<std::ptrdiff_t>(length);
}

bool FakePlatform::GetFeatureReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) {
  const std::string path = PathOf(handle);
  calls.push_back("GetFeatureReport " + path);
  const std::size_t index = featureReads.size();
  // The first byte is read before anything is filled in, so the caller must pass at least one byte
  // and have set the report id.
  featureReads.push_back({path, length, buffer[0]});
  if (!openHandles_.count(handle)) return false;
  if (featureRead) return featureRead(index, buffer, length);
  // Read 0 gives 1, 2, 3 and so on, read 1 starts at 2, so successive reads differ. Byte 0 keeps
  // the caller's report id.
  for (std::size_t position = 1; position < length; ++position) {
    buffer[position] = static_cast<std::uint8_t>(index + position);
  }
  return true;
}

// The first interface with the path wins. The pointer goes into `interfaces` and is valid only
// until that vector changes.
const FakeInterface* FakePlatform::InterfaceAt(const std::string& path) const {
  const auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const FakeInterface& item) { return item.path == path; });
  return found == interfaces.end() ? nullptr : &*found;
}

std::string FakePlatform::PathOf(HidHandle handle) const {
  const auto found = openHandles_.find(handle);
  return found == openHandles_.end() ? "<closed " + std::to_string(handle) + ">" : found->second;
}

FakePlatform& TheFakePlatform() {
  static FakePlatform* const platform = new FakePlatform();
  return *platform;
}

}  // namespace quorlink::testing
