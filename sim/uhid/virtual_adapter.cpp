#include "virtual_adapter.h"
#include "adapter/adapter_identity.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

#include "report_descriptors.h"

namespace varnel::uhid {

namespace {

// One physical device per adapter, as the two interfaces of one USB adapter would be.
std::string PhysicalPath(std::uint64_t number, int interface) {
  return "varnel-" + std::to_string(::getpid()) + "-" + std::to_string(number) + "/input" +
         std::to_string(interface);
}

}  // namespace

VirtualAdapter::VirtualAdapter(const AdapterOptions& options, std::uint64_t number)
    : options_(options),
      order_(options.reportLength, options.reportLength),
      data_(
          {"varnel adapter data", adapter::kVendorId, adapter::kProductId, PhysicalPath(number, 0)},
          DataCollectionDescriptor(options.reportLength - 1)),
      command_({"varnel adapter command", adapter::kVendorId, adapter::kProductId,
                PhysicalPath(number, 1)},
               CommandCollectionDescriptor(options.reportLength - 1)) {
  sim::AdapterFaults faults;
  faults.shortRead = options.shortRead;
  faults.shortReadLength = 33;
  for (const FlippedCell& cell : options.flippedCells) {
    faults.flippedCells.push_back({cell.offset, cell.mask});
  }
  emulator_.SetFaults(faults);
}

std::vector<int> VirtualAdapter::Descriptors() const {
  return {command_.Descriptor(), data_.Descriptor()};
}

void VirtualAdapter::WaitUntilStarted() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (startedCollections_ < 2) {
    if (Clock::now() > deadline) throw std::runtime_error("the adapter never started");
    pollfd fds[] = {{command_.Descriptor(), POLLIN, 0}, {data_.Descriptor(), POLLIN, 0}};
    ::poll(fds, 2, 100);
    ServePending(fds[0].revents != 0, fds[1].revents != 0);
  }
}

void VirtualAdapter::ServePending(bool commandReady, bool dataReady) {
  while (!unplugged_) {
    const Collection expected = order_.Expected();
    if (const auto event = DeviceOf(expected).NextEvent()) {
      Handle(expected, *event);
      continue;
    }
    // The expected queue is empty. An event that the other queue held before we looked was
    // sent before anything that will still come on the expected one: the host has moved on.
    const Collection other =
        expected == Collection::kCommand ? Collection::kData : Collection::kCommand;
    bool& otherReady = other == Collection::kCommand ? commandReady : dataReady;
    if (!otherReady) return;
    otherReady = false;
    if (const auto event = DeviceOf(other).NextEvent()) {
      if (other == Collection::kCommand && event->type == UHID_OUTPUT) order_.Abandon();
      Handle(other, *event);
    }
  }
}

void VirtualAdapter::Handle(Collection collection, const uhid_event& event) {
  switch (event.type) {
    case UHID_OUTPUT:
      OnOutputReport(collection, event.u.output);
      break;
    case UHID_GET_REPORT:
      OnGetReport(collection, event.u.get_report);
      break;
    case UHID_SET_REPORT:
      DeviceOf(collection).RefuseSetReport(event.u.set_report.id);
      break;
    case UHID_START:
      ++startedCollections_;
      break;
    default:  // stop, open, close: nothing to do
      break;
  }
}

void VirtualAdapter::OnOutputReport(Collection collection, const uhid_output_req& output) {
  const std::span<const std::uint8_t> report(output.data, output.size);
  // The descriptor fixes every output report at one length; a USB device would receive any
  // other length cut or padded, so it counts as a protocol error even where the payload fits.
  if (report.size() != options_.reportLength) {
    emulator_.Log().Record(std::string(collection == Collection::kCommand ? "command" : "data") +
                           " report of " + std::to_string(report.size()) +
                           " bytes, the descriptor gives " + std::to_string(options_.reportLength));
  }
  if (collection == Collection::kCommand) {
    order_.CommandReportTaken(report);
    emulator_.OnCommandReport(report.data(), report.size());
    return;
  }
  order_.DataReportTaken();
  emulator_.OnDataReport(report.data(), report.size());
  if (options_.unplugAfterPacketsWritten != 0 &&
      emulator_.PacketsWritten() >= options_.unplugAfterPacketsWritten) {
    Unplug();
  }
}

void VirtualAdapter::OnGetReport(Collection collection, const uhid_get_report_req& request) {
  UhidDevice& device = DeviceOf(collection);
  if (collection != Collection::kData || request.rtype != UHID_FEATURE_REPORT) {
    device.RefuseGetReport(request.id);
    return;
  }
  order_.FeatureReadTaken();
  if (++featureReads_ == options_.unplugDuringRead) {
    // The host is blocked in this read: unplug before answering it.
    Unplug();
    return;
  }
  std::array<std::uint8_t, UHID_DATA_MAX> report{};
  const std::size_t length = emulator_.OnFeatureRead(report.data(), report.size());
  if (length == 0) {
    device.RefuseGetReport(request.id);
  } else {
    device.AnswerGetReport(request.id, std::span(report.data(), length));
  }
}

void VirtualAdapter::Unplug() {
  data_.Destroy();
  command_.Destroy();
  unplugged_ = true;
}

}  // namespace varnel::uhid
