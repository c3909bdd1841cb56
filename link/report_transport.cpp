/*
 * Sends resets, packets and read requests to the adapter over two HID channels. Each transfer
 * begins with an 8-byte header on CommandChannel; written data then follow as output reports on
 * DataChannel, while read data are fetched from there as one feature report. The header must go
 * first, and if it fails the transfer ends before DataChannel is used.
 */
#include "report_transport.h"

#include <algorithm>
#include <cstddef>

namespace quorlink {

namespace {

CommandHeader MakeHeader(std::uint8_t lengthHigh, std::uint8_t lengthLow, std::uint8_t command) {
  return {0x55, 0x53, 0x42, 0x43, lengthHigh, lengthLow, command, 0};
}

int WriteHeader(const CommandHeader& header) {
  return WriteOutputReports(CommandChannel, header.data(),
                            static_cast<std::int32_t>(header.size()));
}

bool IsTransferLength(std::int32_t n) {
  return n >= 0 && n < kRefusedTransferLength;
}

}  // namespace

// The length goes high byte first: 512 gives 0x02, 0x00.
CommandHeader MakeReadHeader(std::int32_t length) {
  return MakeHeader(static_cast<std::uint8_t>((length >> 8) & 0xFF),
                    static_cast<std::uint8_t>(length & 0xFF), kReadCommand);
}

// The write header carries only the low byte of the length; byte 4 stays 0. The adapter expects
// exactly this.
CommandHeader MakeWriteHeader(std::int32_t length) {
  return MakeHeader(0, static_cast<std::uint8_t>(length & 0xFF), kWriteCommand);
}

CommandHeader MakeResetHeader() {
  return MakeHeader(0, 0, kResetCommand);
}

int WriteOutputReports(HidChannel& channel, const std::uint8_t* bytes, std::int32_t n) {
  if (n <= 0) return 1;
  if (!IsChannelOpen(channel)) return 0;

  HidPlatform& platform = ActivePlatform();
  const std::size_t reportLength = channel.hidCaps.outputReportByteLength;
  const std::size_t payloadPerReport = reportLength - 1;
  const std::size_t total = static_cast<std::size_t>(n);
  // With 65-byte reports, 100 bytes go out as 64, then 36 followed by 28 zeros. One buffer serves
  // all the reports, so the tail must be cleared of the previous report's bytes.
  for (std::size_t carried = 0; carried < total; carried += payloadPerReport) {
    const std::size_t chunk = std::min(payloadPerReport, total - carried);
    channel.pOutReport[0] = 0;
    std::copy_n(bytes + carried, chunk, channel.pOutReport + 1);
    std::fill(channel.pOutReport + 1 + chunk, channel.pOutReport + reportLength, 0);
    const std::ptrdiff_t written =
        platform.WriteReport(channel.hDevice, channel.pOutReport, reportLength);
    // The sign is tested before the cast, which would turn -1 into a huge count. Reports sent
    // before a failure are not taken back.
    if (written < 0 || static_cast<std::size_t>(written) != reportLength) return 0;
  }
  return 1;
}

int SendResetCommand() {
  if (!BothChannelsOpen()) return 0;
  return WriteHeader(MakeResetHeader());
}

int WritePacket(const std::uint8_t* bytes, std::int32_t n) {
  if (!IsTransferLength(n) || !BothChannelsOpen()) return 0;
  if (!WriteHeader(MakeWriteHeader(n))) return 0;
  return WriteOutputReports(DataChannel, bytes, n);
}

int ReadPacket(std::uint8_t* buffer, std::int32_t n) {
  if (!IsTransferLength(n) || !BothChannelsOpen()) return 0;
  if (!WriteHeader(MakeReadHeader(n))) return 0;
  // One byte more than n, for the report id in front of the data.
  return ActivePlatform().GetFeatureReport(DataChannel.hDevice, buffer,
                                           static_cast<std::size_t>(n) + 1)
             ? 1
             : 0;
}

}  // namespace quorlink
