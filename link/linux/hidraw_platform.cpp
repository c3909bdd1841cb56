#include "hidraw_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "../adapter_discovery.h"
#include "adapter/adapter_identity.h"
#include "adapter/linux/hidraw_nodes.h"
#include "report_descriptor.h"

namespace quorlink {

namespace {

// What HidP_GetCaps reports for preparsed data it cannot use.
constexpr std::uint32_t kHidpStatusInvalidPreparsedData = 0xC0110001;

// Only the adapter's nodes are listed: foreign devices are never opened, not even to be told
// apart, since sysfs names every node's vendor and product.
using InterfaceNodes = std::vector<adapter::HidrawNode>;
using ParsedDescriptor = std::optional<ReportDescriptorSummary>;

int Descriptor(HidHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace

HidrawPlatform::HidrawPlatform(std::string classDirectory, std::string deviceDirectory)
    : classDirectory_(std::move(classDirectory)), deviceDirectory_(std::move(deviceDirectory)) {}

HidNotifyHandle HidrawPlatform::RegisterInterfaceClassNotification(HidNotifyRecipient) {
  return nullptr;
}

HidNotifyHandle HidrawPlatform::RegisterHandleNotification(HidNotifyRecipient, HidHandle) {
  return nullptr;
}

HidInterfaceSet HidrawPlatform::OpenInterfaceSet() {
  try {
    return new InterfaceNodes(adapter::ListHidrawNodesOf(classDirectory_, deviceDirectory_,
                                                         adapter::kVendorId, adapter::kProductId));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool HidrawPlatform::EnumerateInterface(HidInterfaceSet set, std::uint32_t index) {
  return set != nullptr && index < static_cast<InterfaceNodes*>(set)->size();
}

bool HidrawPlatform::GetInterfacePath(HidInterfaceSet set, std::uint32_t index, std::string& path) {
  if (!EnumerateInterface(set, index)) return false;
  try {
    path = (*static_cast<InterfaceNodes*>(set))[index].devicePath;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string HidrawPlatform::InterfaceDevice(HidInterfaceSet set, std::uint32_t index) {
  if (!EnumerateInterface(set, index)) return {};
  return (*static_cast<InterfaceNodes*>(set))[index].usbDevice;
}

std::string HidrawPlatform::AdapterPortId(HidInterfaceSet set, std::uint32_t index) {
  if (!EnumerateInterface(set, index)) return {};
  return (*static_cast<InterfaceNodes*>(set))[index].portId;
}

void HidrawPlatform::DestroyInterfaceSet(HidInterfaceSet set) {
  delete static_cast<InterfaceNodes*>(set);
}

// Overlapped I/O has no meaning for a hidraw node; every call here is synchronous. Every node is
// locked exclusively (and without waiting) while it is open, whatever the sharing asked for: a job
// of another process or user that holds the adapter makes the open fail instead of mixing its
// reports with ours.
HidHandle HidrawPlatform::Open(const char* path, const HidOpenOptions& options) {
  int access = O_RDWR;
  if (!options.write) access = O_RDONLY;
  if (!options.read) access = O_WRONLY;
  if (!options.read && !options.write) return kInvalidHidHandle;
  int descriptor;
  do {
    descriptor = open(path, access | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return kInvalidHidHandle;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return kInvalidHidHandle;
  }
  return static_cast<HidHandle>(descriptor);
}

void HidrawPlatform::Close(HidHandle handle) {
  if (handle >= 0) close(Descriptor(handle));
}

bool HidrawPlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
  hidraw_devinfo info{};
  if (ioctl(Descriptor(handle), HIDIOCGRAWINFO, &info) < 0) return false;
  attributes.size = sizeof(HidAttributes);
  attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
  attributes.productId = static_cast<std::uint16_t>(info.product);
  attributes.versionNumber = 0;  // not told by hidraw, and never compared
  return true;
}

bool HidrawPlatform::GetPreparsedData(HidHandle handle, HidPreparsedData& preparsed) {
  int descriptorSize = 0;
  if (ioctl(Descriptor(handle), HIDIOCGRDESCSIZE, &descriptorSize) < 0) return false;
  if (descriptorSize < 0 || descriptorSize > HID_MAX_DESCRIPTOR_SIZE) return false;
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<std::uint32_t>(descriptorSize);
  if (ioctl(Descriptor(handle), HIDIOCGRDESC, &descriptor) < 0) return false;

  // A descriptor without a top-level collection still counts as read: GetCaps refuses it.
  preparsed =
      new (std::nothrow) ParsedDescriptor(ParseReportDescriptor(descriptor.value, descriptor.size));
  return preparsed != nullptr;
}

std::uint32_t HidrawPlatform::GetCaps(HidPreparsedData preparsed, HidCaps& caps) {
  const auto* parsed = static_cast<const ParsedDescriptor*>(preparsed);
  if (parsed == nullptr || !parsed->has_value()) return kHidpStatusInvalidPreparsedData;
  const ReportDescriptorSummary& summary = **parsed;
  caps = HidCaps{};
  caps.usage = summary.usage;
  caps.usagePage = summary.usagePage;
  caps.inputReportByteLength = summary.inputReportByteLength;
  caps.outputReportByteLength = summary.outputReportByteLength;
  caps.featureReportByteLength = summary.featureReportByteLength;
  return kHidpStatusSuccess;
}

void HidrawPlatform::FreePreparsedData(HidPreparsedData preparsed) {
  delete static_cast<ParsedDescriptor*>(preparsed);
}

std::ptrdiff_t HidrawPlatform::WriteReport(HidHandle handle, const std::uint8_t* report,
                                           std::size_t length) {
  ssize_t written;
  do {
    written = write(Descriptor(handle), report, length);
  } while (written < 0 && errno == EINTR);
  return written < 0 ? -1 : static_cast<std::ptrdiff_t>(written);
}

bool HidrawPlatform::GetFeatureReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) {
  // The length travels in the request code's size field, which has room for 14 bits only.
  if (length == 0 || length > _IOC_SIZEMASK) return false;
  int received;
  do {
    received = ioctl(Descriptor(handle), HIDIOCGFEATURE(length), buffer);
  } while (received < 0 && errno == EINTR);
  return received >= 0 && static_cast<std::size_t>(received) == length;
}

}  // namespace quorlink
