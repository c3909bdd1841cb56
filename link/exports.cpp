#include <algorithm>
#include <array>
#include <cstdint>

#include "adapter_discovery.h"
#include "hid_channel.h"
#include "quorlink.h"
#include "report_transport.h"
#include "user_message.h"

namespace quorlink {
namespace {

constexpr std::int32_t kPacketSize = 64;
constexpr std::uint8_t kPacketFill = 0xFF;
constexpr int kLargestRead = 0x10000;

constexpr const char* kResetFailed = "Reset device failed.";
constexpr const char* kDeviceError = "Device Error.";
constexpr const char* kWriteFailed = "Write device failed.";
constexpr const char* kReadLengthInvalid = "Parameter 2 nReadLength is invalid.";
constexpr const char* kReadFailed = "Read device failed!";

int FailWrite() {
  ShowUserMessage(kWriteFailed);
  return 0;
}

unsigned char* FailRead(const char* message) {
  ShowUserMessage(message);
  return nullptr;
}

// For an export whose work raised an exception (out of memory, or whatever the platform threw):
// the caller still learns of the failure the usual way, and nothing crosses the C boundary.
void TellUserIgnoringErrors(const char* message) noexcept {
  try {
    ShowUserMessage(message);
  } catch (...) {
  }
}

int InitialiseDevice() {
  if (!FindAdapter(nullptr)) return 0;
  if (!SendResetCommand()) {
    ShowUserMessage(kResetFailed);
    return 0;
  }
  return 1;
}

int WriteWholeBuffer(unsigned char* pData, int nWriteLength, int bReset) {
  if (bReset != 0 && !SendResetCommand()) {
    ShowUserMessage(kDeviceError);
    return 0;
  }
  // Without open channels even an empty write fails: the caller must know the link is not there.
  if (pData == nullptr || nWriteLength < 0 || !BothChannelsOpen()) return FailWrite();

  std::array<std::uint8_t, kPacketSize> packet;
  std::int32_t remaining = nWriteLength;
  while (remaining >= kPacketSize) {
    std::copy_n(pData + (nWriteLength - remaining), kPacketSize, packet.begin());
    if (!WritePacket(packet.data(), kPacketSize)) return FailWrite();
    remaining -= kPacketSize;
  }
  if (remaining == 0) return 1;

  const auto tail = std::copy_n(pData + (nWriteLength - remaining), remaining, packet.begin());
  std::fill(tail, packet.end(), kPacketFill);
  if (!WritePacket(packet.data(), kPacketSize)) return FailWrite();
  return 1;
}

unsigned char* ReadWholeBuffer(unsigned char* pData, int nReadLength, int bReset) {
  if (bReset != 0 && !SendResetCommand()) return FailRead(kDeviceError);
  if (nReadLength <= 0 || nReadLength > kLargestRead) return FailRead(kReadLengthInvalid);
  if (pData == nullptr || !BothChannelsOpen()) return FailRead(kReadFailed);

  // Byte 0 is the report id (0); bytes 1 to 64 carry the packet.
  std::array<std::uint8_t, kPacketSize + 1> report{};
  std::int32_t remaining = nReadLength;
  while (remaining > 0) {
    report[0] = 0;
    if (!ReadPacket(report.data(), kPacketSize)) return FailRead(kReadFailed);
    const std::int32_t count = std::min(remaining, kPacketSize);
    std::copy_n(report.begin() + 1, count, pData + (nReadLength - remaining));
    remaining -= count;
  }
  return pData;
}

}  // namespace
}  // namespace quorlink

using namespace quorlink;

// A failed discovery stays silent, whatever made it fail.
extern "C" int QUORLINK_CALL DeviceIni(void) {
  try {
    return InitialiseDevice();
  } catch (...) {
    return 0;
  }
}

extern "C" int QUORLINK_CALL WriteBuffer(unsigned char* pData, int nWriteLength, int bReset) {
  try {
    return WriteWholeBuffer(pData, nWriteLength, bReset);
  } catch (...) {
    TellUserIgnoringErrors(kWriteFailed);
    return 0;
  }
}

extern "C" unsigned char* QUORLINK_CALL ReadBuffer(unsigned char* pData, int nReadLength,
                                                   int bReset) {
  try {
    return ReadWholeBuffer(pData, nReadLength, bReset);
  } catch (...) {
    TellUserIgnoringErrors(kReadFailed);
    return nullptr;
  }
}
