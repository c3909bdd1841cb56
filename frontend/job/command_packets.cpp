/*
 * Turns command words and their parameters into full packets and writes them to the link. All
 * bytes pass through AppendToPacket, which sends as soon as the packet is full; flushing just
 * appends the padding that fills it. The functions share the packet stream, whose position is the
 * fill level, and AbortFlag: once that is set, appends do nothing. Each command starts by setting
 * the position to 0, which drops whatever an unfinished packet still held.
 */
#include "job/command_packets.h"

#include <array>
#include <cstring>

#include "job/link_binding.h"

namespace varnel {

namespace {

// Sends one full packet. A failed send is repeated, with the message pump run in between, until
// it succeeds, AbortFlag is set, or the attempts are used up; the last sets AbortFlag.
void SendPacket(FrontEnd& frontEnd, JobView& view, uint8_t* packet) {
  // Messages are pumped after the first and second failure, not after the third. AbortFlag is
  // looked at only after a failed write, so a flag set during the pumping still lets one more
  // write go out.
  for (int attempt = 1;; ++attempt) {
    if (LinkWrite(frontEnd, packet, kPacketSize)) return;
    if (frontEnd.AbortFlag) return;
    if (attempt == kMaxSendAttempts) {
      frontEnd.AbortFlag = true;
      return;
    }
    view.PumpMessages();
  }
}

}  // namespace

void AppendToPacket(FrontEnd& frontEnd, JobView& view, const uint8_t* bytes, int32_t count) {
  if (frontEnd.AbortFlag) return;
  ByteStream& stream = frontEnd.PacketStream();
  stream.Write(bytes, static_cast<size_t>(count));
  if (stream.Position() < kPacketSize) return;
  stream.SetPosition(0);
  std::array<uint8_t, kPacketSize> packet;
  // The packet is sent from a copy, so the stream is not read again while messages are pumped
  // between attempts.
  std::memcpy(packet.data(), stream.Bytes().data(), kPacketSize);
  SendPacket(frontEnd, view, packet.data());
  // The packet counts as empty again whether or not the send succeeded.
  stream.SetPosition(0);
}

void PutWordLE(FrontEnd& frontEnd, JobView& view, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  AppendToPacket(frontEnd, view, bytes, 4);
}

void PutWordBE(FrontEnd& frontEnd, JobView& view, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  AppendToPacket(frontEnd, view, bytes, 4);
}

// A fill of 4 appends 60 bytes and so sends the packet. Without the early return, an empty packet
// would go out as 64 bytes of padding.
void FlushPacket(FrontEnd& frontEnd, JobView& view) {
  const int64_t fill = frontEnd.PacketStream().Position();
  if (fill == 0) return;
  std::array<uint8_t, kPacketSize> padding;
  padding.fill(kFillByte);
  AppendToPacket(frontEnd, view, padding.data(), static_cast<int32_t>(kPacketSize - fill));
}

void SendCommandWord(FrontEnd& frontEnd, JobView& view, uint32_t word) {
  frontEnd.PacketStream().SetPosition(0);
  PutWordBE(frontEnd, view, word);
  FlushPacket(frontEnd, view);
}

// The address sits above the low three bits: address 0x100 gives the bytes 00 00 08 00. It must
// stay below 0x02000000, or it runs into the opcode bits. The count goes out less one, so 16 is
// sent as 0F 00 00 00, and 0 would wrap to FFFFFFFF.
void SendReadCommand(FrontEnd& frontEnd, JobView& view, uint32_t address, uint32_t count) {
  frontEnd.PacketStream().SetPosition(0);
  PutWordBE(frontEnd, view, kReadOpcode | (address << 3));
  PutWordLE(frontEnd, view, count - 1);
  FlushPacket(frontEnd, view);
}

// The header takes 8 bytes, so 56 more fill the packet and send it; a caller with fewer left has
// to flush. Count and address follow the same limits as in SendReadCommand.
void SendProgramHeader(FrontEnd& frontEnd, JobView& view, uint32_t address, uint32_t count) {
  frontEnd.PacketStream().SetPosition(0);
  PutWordBE(frontEnd, view, kProgramOpcode | (address << 3));
  PutWordLE(frontEnd, view, count - 1);
}

}  // namespace varnel
