/*
 * Creates and runs one virtual HID device through the kernel's uhid interface. The constructor
 * opens a descriptor of its own and registers the device on it; NextEvent() then reads what the
 * kernel sends, and the answer methods write replies back through Send(). A reply carries the id
 * of the request it belongs to. Failed reads and writes are thrown, but an empty queue is a normal
 * result.
 */
#include "uhid_device.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace varnel::uhid {
namespace {

constexpr char kUhidPath[] = "/dev/uhid";

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Zeroing the whole event keeps stray stack bytes from the kernel and leaves copied names
// zero-terminated.
uhid_event EmptyEvent(std::uint32_t type) {
  uhid_event event;
  std::memset(&event, 0, sizeof event);
  event.type = type;
  return event;
}

}  // namespace

UhidDevice::UhidDevice(const DeviceIdentity& identity,
                       std::span<const std::uint8_t> reportDescriptor) {
  if (reportDescriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
    throw std::invalid_argument("report descriptor too long");
  }
  // Non-blocking, so that a loop over NextEvent() ends when the queue is empty instead of waiting.
  fd_ = ::open(kUhidPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) ThrowErrno(std::string("cannot open ") + kUhidPath);

  uhid_event create = EmptyEvent(UHID_CREATE2);
  auto& request = create.u.create2;
  // Longer names are cut one byte short of the field so that its last zero stays.
  const auto nameLength = std::min(identity.name.size(), sizeof request.name - 1);
  std::memcpy(request.name, identity.name.data(), nameLength);
  const auto physLength = std::min(identity.phys.size(), sizeof request.phys - 1);
  std::memcpy(request.phys, identity.phys.data(), physLength);
  request.rd_size = static_cast<std::uint16_t>(reportDescriptor.size());
  request.bus = BUS_USB;
  request.vendor = identity.vendorId;
  request.product = identity.productId;
  std::copy(reportDescriptor.begin(), reportDescriptor.end(), request.rd_data);
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  try {
    Send(create);
  } catch (...) {
    ::close(fd_);
    throw;
  }
  alive_ = true;
}

UhidDevice::~UhidDevice() {
  // Closing the descriptor destroys a device that is still present.
  ::close(fd_);
}

std::optional<uhid_event> UhidDevice::NextEvent() {
  uhid_event event;
  const ssize_t got = ::read(fd_, &event, sizeof event);
  if (got < 0) {
    // An interrupted read also counts as no event; what is queued stays for a later call.
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    ThrowErrno("reading a uhid event");
  }
  if (static_cast<std::size_t>(got) < sizeof event.type) {
    throw std::runtime_error("short uhid event");
  }
  return event;
}

void UhidDevice::AnswerGetReport(std::uint32_t requestId, std::span<const std::uint8_t> report) {
  uhid_event reply = EmptyEvent(UHID_GET_REPORT_REPLY);
  auto& answer = reply.u.get_report_reply;
  if (report.size() > sizeof answer.data) throw std::invalid_argument("report too long");
  answer.id = requestId;
  answer.err = 0;
  answer.size = static_cast<std::uint16_t>(report.size());
  std::copy(report.begin(), report.end(), answer.data);
  Send(reply);
}

void UhidDevice::RefuseGetReport(std::uint32_t requestId) {
  uhid_event reply = EmptyEvent(UHID_GET_REPORT_REPLY);
  reply.u.get_report_reply.id = requestId;
  reply.u.get_report_reply.err = EIO;
  Send(reply);
}

void UhidDevice::RefuseSetReport(std::uint32_t requestId) {
  uhid_event reply = EmptyEvent(UHID_SET_REPORT_REPLY);
  reply.u.set_report_reply.id = requestId;
  reply.u.set_report_reply.err = EIO;
  Send(reply);
}

void UhidDevice::Destroy() {
  // A second call does nothing. The flag is cleared only after the send, so a failed send leaves
  // the device marked as present.
  if (!alive_) return;
  Send(EmptyEvent(UHID_DESTROY));
  alive_ = false;
}

void UhidDevice::Send(const uhid_event& event) {
  // The kernel takes each event whole in one write.
  const ssize_t written = ::write(fd_, &event, sizeof event);
  if (written < 0) ThrowErrno("writing a uhid event");
  if (static_cast<std::size_t>(written) != sizeof event) {
    throw std::runtime_error("short uhid event write");
  }
}

}  // namespace varnel::uhid
