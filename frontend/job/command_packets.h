#pragma once

#include <cstdint>

#include "job/front_end.h"
#include "job/job_view.h"

// Assembly of the 64-byte packets the adapter takes. Bytes gather in PacketStream, whose position
// is the fill level; the packet goes out as soon as 64 bytes are present. Every caller appends at
// most 64 minus the fill level at a time: bytes beyond offset 63 would never be sent.
namespace varnel {

inline constexpr int kPacketSize = 64;
inline constexpr uint8_t kFillByte = 0xFF;
// A packet the adapter refuses this many times in a row is given up and AbortFlag is set, so that
// a dead adapter cannot hold the job forever.
inline constexpr int kMaxSendAttempts = 3;

inline constexpr uint32_t kReadOpcode = 0x00000000;
inline constexpr uint32_t kProgramOpcode = 0x10000000;
inline constexpr uint32_t kCommand2Word = 0x20000000;
inline constexpr uint32_t kFinishWord = 0x80000000;

// Command 0x3 carries its parameter n in bits 16 and up.
constexpr uint32_t Command3Word(uint32_t n) {
  return 0x30000000 | (n << 16);
}

void AppendToPacket(FrontEnd& frontEnd, JobView& view, const uint8_t* bytes, int32_t count);
void PutWordLE(FrontEnd& frontEnd, JobView& view, uint32_t value);
void PutWordBE(FrontEnd& frontEnd, JobView& view, uint32_t value);
// Fills the open packet with 0xFF to 64 bytes, which sends it; an empty packet is not sent.
void FlushPacket(FrontEnd& frontEnd, JobView& view);
void SendCommandWord(FrontEnd& frontEnd, JobView& view, uint32_t word);
void SendReadCommand(FrontEnd& frontEnd, JobView& view, uint32_t address, uint32_t count);
// Starts a packet with the program header and leaves it open.
void SendProgramHeader(FrontEnd& frontEnd, JobView& view, uint32_t address, uint32_t count);

}  // namespace varnel
