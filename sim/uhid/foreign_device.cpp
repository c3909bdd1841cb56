#include "foreign_device.h"
#include "adapter/adapter_identity.h"

#include <poll.h>

#include <chrono>
#include <stdexcept>

#include "adapter_emulator.h"
#include "report_descriptors.h"

namespace varnel::uhid {

ForeignDevice::ForeignDevice(std::size_t reportLength)
    : data_({"varnel foreign data", adapter::kVendorId, kProductId, "varnel-foreign/input0"},
            DataCollectionDescriptor(reportLength - 1)),
      command_({"varnel foreign command", adapter::kVendorId, kProductId, "varnel-foreign/input1"},
               CommandCollectionDescriptor(reportLength - 1)) {}

void ForeignDevice::WaitUntilStarted() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!data_started_ || !command_started_) {
    if (Clock::now() > deadline) throw std::runtime_error("foreign device never started");
    pollfd fds[] = {{data_.Descriptor(), POLLIN, 0}, {command_.Descriptor(), POLLIN, 0}};
    ::poll(fds, 2, 100);
    ServePending();
  }
}

std::vector<int> ForeignDevice::Descriptors() const {
  return {data_.Descriptor(), command_.Descriptor()};
}

void ForeignDevice::ServePending() {
  Serve(data_, data_started_);
  Serve(command_, command_started_);
}

void ForeignDevice::Serve(UhidDevice& device, bool& started) {
  while (const auto event = device.NextEvent()) {
    switch (event->type) {
      case UHID_START:
        started = true;
        break;
      case UHID_OUTPUT:
        ++traffic_;
        break;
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
