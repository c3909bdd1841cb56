/*
 * Presents a decoy HID device made of one or two uhid collections and counts the reports and
 * report requests that the host sends to it. The constructor creates the collections; events then
 * reach Serve() through WaitUntilStarted() or through a caller that polls Descriptors() and calls
 * ServePending(). Both paths share one traffic counter, so reports arriving while the device
 * starts are counted too.
 */
#include "foreign_device.h"
#include "adapter/adapter_identity.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "report_descriptors.h"

namespace varnel::uhid {

ForeignDevice::ForeignDevice(ForeignKind kind, std::size_t reportLength) {
  std::uint16_t vendorId = adapter::kVendorId;
  std::uint16_t productId = adapter::kProductId;
  std::string physical;
  bool withData = true;
  switch (kind) {
    case ForeignKind::kOtherProduct:
      name_ = "foreign device";
      productId = kOtherProductId;
      physical = "varnel-foreign";
      break;
    case ForeignKind::kOtherVendor:
      name_ = "other-vendor device";
      vendorId = kOtherVendorId;
      physical = "varnel-other-vendor";
      break;
    case ForeignKind::kHalfAdapter:
      name_ = "half adapter";
      physical = "varnel-half-adapter";
      // Just the command collection is created, so Descriptors() returns one entry for this kind
      // instead of two.
      withData = false;
      break;
  }
  const auto add = [&](const char* role, int input, std::vector<std::uint8_t> descriptor) {
    const DeviceIdentity identity{"varnel " + name_ + " " + role, vendorId, productId,
                                  physical + "/input" + std::to_string(input)};
    collections_.push_back({std::make_unique<UhidDevice>(identity, descriptor), false});
  };
  // The report length includes the id byte, which the descriptors leave out: 65 becomes a payload
  // of 64.
  if (withData) add("data", 0, DataCollectionDescriptor(reportLength - 1));
  add("command", 1, CommandCollectionDescriptor(reportLength - 1));
}

void ForeignDevice::WaitUntilStarted() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  const auto allStarted = [this] {
    return std::all_of(collections_.begin(), collections_.end(),
                       [](const Collection& collection) { return collection.started; });
  };
  while (!allStarted()) {
    if (Clock::now() > deadline) throw std::runtime_error(name_ + " never started");
    // The 100 ms limit on the poll below lets the deadline be checked even when no event arrives.
    std::vector<pollfd> fds;
    for (int fd : Descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 100);
    ServePending();
  }
}

std::vector<int> ForeignDevice::Descriptors() const {
  std::vector<int> descriptors;
  for (const Collection& collection : collections_) {
    descriptors.push_back(collection.device->Descriptor());
  }
  return descriptors;
}

void ForeignDevice::ServePending() {
  for (Collection& collection : collections_) Serve(collection);
}

void ForeignDevice::Serve(Collection& collection) {
  UhidDevice& device = *collection.device;
  while (const auto event = device.NextEvent()) {
    switch (event->type) {
      case UHID_START:
        collection.started = true;
        break;
      case UHID_OUTPUT:
        ++traffic_;
        break;
      // The kernel keeps the host's request waiting until a reply with the same id arrives or it
      // times out, so even a refusal has to be sent.
      case UHID_GET_REPORT:
        ++traffic_;
        device.RefuseGetReport(event->u.get_report.id);
        break;
      case UHID_SET_REPORT:
        ++traffic_;
        device.RefuseSetReport(event->u.set_report.id);
        break;
      default:
        break;
    }
  }
}

}  // namespace varnel::uhid
