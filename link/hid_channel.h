#pragma once

#include <cstdint>

#include "hid_platform.h"

namespace quorlink {

// One opened HID top-level collection of the adapter. Field order and names follow the record the
// rest of the library and its documentation talk about; the booleans are 32-bit on purpose.
struct HidChannel {
  char* szPath = nullptr;  // owned copy of the interface path
  HidHandle hDevice = 0;
  std::int32_t bRead = 0;
  std::int32_t bWrite = 0;
  std::int32_t bOverlapped = 0;
  std::int32_t bExclusive = 0;
  HidPreparsedData pPreparsed = nullptr;
  HidCaps hidCaps{};
  HidAttributes hidAttrs{};
  std::uint8_t* pOutReport = nullptr;  // owned, hidCaps.outputReportByteLength bytes
  HidNotifyHandle hNotify = nullptr;
  std::int32_t bNotifyRegistered = 0;
};

// The two library-wide records, all zero while nothing has been opened.
extern HidChannel DataChannel;
extern HidChannel CommandChannel;

// A record is open from a successful OpenChannel until it is released; only an open record owns
// its handle, preparsed data, path copy and report buffer (failed opens release theirs at once).
bool IsChannelOpen(const HidChannel& channel);
bool BothChannelsOpen();

// Closes and frees what an open record holds and returns it to all zero. No-op on a closed one.
void ReleaseChannel(HidChannel& channel);
void ReleaseAllChannels();

// Arranges for both records to be released when the library is unloaded. Call it after
// ActivePlatform() has been reached, before the first handle is opened.
void CloseChannelsAtUnload();

}  // namespace quorlink
