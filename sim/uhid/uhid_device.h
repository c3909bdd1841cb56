#pragma once

#include <linux/uhid.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnel::uhid {

struct DeviceIdentity {
  std::string name;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // The physical path, "<device>/input<N>" as USB devices report it: the collections of one
  // device share what comes before "/input".
  std::string phys;
};

// One virtual HID device, alive from construction until Destroy() or destruction. Each device
// has its own /dev/uhid descriptor, opened non-blocking so that one thread can serve several.
class UhidDevice {
 public:
  UhidDevice(const DeviceIdentity& identity, std::span<const std::uint8_t> reportDescriptor);
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  int Descriptor() const { return fd_; }
  bool Alive() const { return alive_; }

  // The next pending event, or nothing when none is pending.
  std::optional<uhid_event> NextEvent();

  // Answers a UHID_GET_REPORT with the report bytes (report id first).
  void AnswerGetReport(std::uint32_t requestId, std::span<const std::uint8_t> report);
  // Answers a UHID_GET_REPORT with an I/O error: the host's call fails.
  void RefuseGetReport(std::uint32_t requestId);
  // Answers a UHID_SET_REPORT with an I/O error.
  void RefuseSetReport(std::uint32_t requestId);

  // Unplugs the device: its hidraw node goes away and host calls on it fail.
  void Destroy();

 private:
  void Send(const uhid_event& event);

  int fd_ = -1;
  bool alive_ = false;
};

}  // namespace varnel::uhid
