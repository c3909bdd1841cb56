#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "adapter_discovery.h"
#include "adapter_listing.h"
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

// What DeviceIniFailure reports: why the last initialisation returned 0.
int lastIniFailure = QUORLINK_INI_SUCCEEDED;

int IniFailureOfDiscovery() {
  return LastDiscoveryMiss() == DiscoveryMiss::kAdapterNotOpened ? QUORLINK_INI_ADAPTER_NOT_OPENED
                                                                 : QUORLINK_INI_NO_ADAPTER;
}

// The rest of an adapter's initialisation once a discovery has told whether it opened both
// channels: DeviceIni and DeviceIniById fail and tell alike.
int ResetDiscoveredAdapter(int found) {
  if (!found) {
    lastIniFailure = IniFailureOfDiscovery();
    return 0;
  }
  if (!SendResetCommand()) {
    lastIniFailure = QUORLINK_INI_RESET_REFUSED;
    ShowUserMessage(kResetFailed);
    return 0;
  }
  lastIniFailure = QUORLINK_INI_SUCCEEDED;
  return 1;
}

int InitialiseDevice() {
  return ResetDiscoveredAdapter(FindAdapter(nullptr));
}

// A null ID names no adapter; the discovery still runs, so that the channels of an adapter opened
// before are closed and no later transfer reaches it.
int InitialiseAdapter(const char* adapterId) {
  return ResetDiscoveredAdapter(FindAdapterAt(nullptr, adapterId != nullptr ? adapterId : ""));
}

int WriteIdList(char* buffer, int bufferSize) {
  if (bufferSize < 0 || (buffer == nullptr && bufferSize > 0)) return -1;
  const std::optional<std::vector<std::string>> ids = ListAdapterPortIds();
  if (!ids) return -1;
  std::size_t needed = 1;  // the empty string that ends the list
  for (const std::string& id : *ids) needed += id.size() + 1;
  if (needed > static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
  if (needed > static_cast<std::size_t>(bufferSize)) {
    // A caller that misses the result still finds a list, an empty one, and never stale bytes.
    if (bufferSize > 0) buffer[0] = '\0';
    return static_cast<int>(needed);
  }
  char* next = buffer;
  for (const std::string& id : *ids) {
    std::memcpy(next, id.c_str(), id.size() + 1);
    next += id.size() + 1;
  }
  *next = '\0';
  return static_cast<int>(needed);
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
    lastIniFailure = QUORLINK_INI_NO_ADAPTER;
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

extern "C" int QUORLINK_CALL ListAdapterIds(char* buffer, int bufferSize) {
  try {
    return WriteIdList(buffer, bufferSize);
  } catch (...) {
    return -1;
  }
}

// Fails silently when the adapter is not found, as DeviceIni does.
extern "C" int QUORLINK_CALL DeviceIniById(const char* adapterId) {
  try {
    return InitialiseAdapter(adapterId);
  } catch (...) {
    lastIniFailure = QUORLINK_INI_NO_ADAPTER;
    return 0;
  }
}

extern "C" int QUORLINK_CALL DeviceIniFailure(void) {
  return lastIniFailure;
}
