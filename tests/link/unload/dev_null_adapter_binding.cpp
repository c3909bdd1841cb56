// A link library whose "adapter" is two collections backed by /dev/null: real file descriptors,
// so that a test can watch what the library keeps open across DeviceIni calls and unloading.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "hid_platform.h"

namespace quorlink {
namespace {

// The part after # only tells the two collections apart. Open compares it with kCommandPath and
// opens plain /dev/null for either path.
constexpr const char* kDataPath = "/dev/null#data";
constexpr const char* kCommandPath = "/dev/null#command";

class DevNullAdapterPlatform final : public HidPlatform {
 public:
  HidNotifyHandle RegisterInterfaceClassNotification(HidNotifyRecipient) override {
    return nullptr;
  }
  HidNotifyHandle RegisterHandleNotification(HidNotifyRecipient, HidHandle) override {
    return nullptr;
  }
  // The set needs no state, so the object itself serves as a non-null handle and
  // DestroyInterfaceSet has nothing to release.
  HidInterfaceSet OpenInterfaceSet() override { return this; }
  bool EnumerateInterface(HidInterfaceSet, std::uint32_t index) override { return index < 2; }
  bool GetInterfacePath(HidInterfaceSet, std::uint32_t index, std::string& path) override {
    path = index == 0 ? kDataPath : kCommandPath;
    return true;
  }
  std::string InterfaceDevice(HidInterfaceSet, std::uint32_t) override { return "dev-null"; }
  std::string AdapterPortId(HidInterfaceSet, std::uint32_t) override { return "dev-null"; }
  void DestroyInterfaceSet(HidInterfaceSet) override {}

  HidHandle Open(const char* path, const HidOpenOptions&) override {
    const int descriptor = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return kInvalidHidHandle;
    // The descriptor's usage is remembered by its path.
    usageOf_[descriptor % kSlots] = std::strcmp(path, kCommandPath) == 0 ? 3 : 0;
    return descriptor;
  }
  void Close(HidHandle handle) override { close(static_cast<int>(handle)); }
  bool GetAttributes(HidHandle, HidAttributes& attributes) override {
    attributes.vendorId = 0x1130;
    attributes.productId = 0x0202;
    return true;
  }
  bool GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) override {
    // The usage goes out as its own heap value, which GetCaps reads and FreePreparsedData deletes,
    // so each successful call here needs one FreePreparsedData.
    preparsed = new std::uint16_t(usageOf_[handle % kSlots]);
    return true;
  }
  std::uint32_t GetCaps(HidPreparsedData preparsed, HidCaps& caps) override {
    caps.usagePage = 1;
    caps.usage = *static_cast<std::uint16_t*>(preparsed);
    // 65 is one report id byte plus a 64-byte packet.
    caps.outputReportByteLength = 65;
    caps.featureReportByteLength = 65;
    return kHidpStatusSuccess;
  }
  void FreePreparsedData(HidPreparsedData preparsed) override {
    delete static_cast<std::uint16_t*>(preparsed);
  }
  std::ptrdiff_t WriteReport(HidHandle handle, const std::uint8_t* report,
                             std::size_t length) override {
    // /dev/null takes all bytes it is given, so the count returned equals the report's length, as
    // for a complete transfer.
    return write(static_cast<int>(handle), report, length);
  }
  bool GetFeatureReport(HidHandle, std::uint8_t* buffer, std::size_t length) override {
    // Byte 0, the report id, stays as the caller set it. A 65-byte buffer gets 64 bytes of 0x3C,
    // the value the unload test expects to read.
    std::memset(buffer + 1, 0x3C, length - 1);
    return true;
  }

 private:
  static constexpr int kSlots = 1024;
  // Close leaves the slot alone, because the next Open that gets the same descriptor number
  // overwrites it.
  std::uint16_t usageOf_[kSlots] = {};
};

}  // namespace

HidPlatform& ActivePlatform() {
  // Built on the first call and shared by later ones, so a usage stored by Open is still there
  // when GetPreparsedData asks for it.
  static DevNullAdapterPlatform platform;
  return platform;
}

}  // namespace quorlink
