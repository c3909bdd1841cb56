#pragma once

#include <array>
#include <cstdint>

#include "hid_channel.h"

namespace quorlink {

// The 8 bytes that announce every transfer on CommandChannel: "USBC", two length bytes, the
// command, 0.
using CommandHeader = std::array<std::uint8_t, 8>;

inline constexpr std::uint8_t kReadCommand = 1;
inline constexpr std::uint8_t kWriteCommand = 2;
inline constexpr std::uint8_t kResetCommand = 4;
// Lengths from this one up are refused before anything is sent.
inline constexpr std::int32_t kRefusedTransferLength = 0xFFFF;

CommandHeader MakeReadHeader(std::int32_t length);
CommandHeader MakeWriteHeader(std::int32_t length);
CommandHeader MakeResetHeader();

// Cuts `n` bytes into output reports of the channel (report id 0, zero-filled tail) and writes
// them one by one. Nonzero when every report was written whole; n <= 0 writes nothing.
int WriteOutputReports(HidChannel& channel, const std::uint8_t* bytes, std::int32_t n);

// The following need both channels open; nonzero on success.
int SendResetCommand();
int WritePacket(const std::uint8_t* bytes, std::int32_t n);
// `buffer` has room for n + 1 bytes, byte 0 being the report id 0; the data land in 1..n.
int ReadPacket(std::uint8_t* buffer, std::int32_t n);

}  // namespace quorlink
