#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "protocol_log.h"
#include "target_memory.h"

namespace sim {

inline constexpr std::size_t kPacketSize = 64;
using Packet = std::array<std::uint8_t, kPacketSize>;

enum class CommandKind { kLeadIn, kCommand3, kCommand2, kProgram, kRead, kFinish };

// One command packet that the adapter accepted, in the order received. Addresses and counts are
// in 32-bit words; `parameter` is the n of command 0x3.
struct ReceivedCommand {
  CommandKind kind;
  std::uint64_t address = 0;
  std::uint64_t wordCount = 0;
  std::uint32_t parameter = 0;

  bool operator==(const ReceivedCommand&) const = default;
};

// What the adapter does with the 64-byte packets that reach it, once the HID framing is undone:
//
//   lead-in       00 00 00 00, FF...           recorded
//   command 0x3   3n nn 00 00, FF...           recorded with n (bits 27..16)
//   command 0x2   20 00 00 00, FF...           recorded
//   program       1a aa aa aa, count-1 (LE)    the next ceil(4*count/64) packets are image data
//   read          0a aa aa aa, count-1 (LE)    arms ceil(4*count/64) packet reads
//   finish        80 00 00 00, FF...           recorded
//
// The address field is a word address (bits 27..3 of the big-endian word hold it shifted left by
// 3), so the image lands at byte 4*address. A program pass stores exactly the 4*count bytes it
// announced: the last data packet's bytes beyond them are fill and must be 0xFF. A read returns
// memory from the address on; the tail of its last packet continues into the following memory.
// A lead-in is told from a read at address 0 by its count bytes FF FF FF FF (a read of 2^32
// words cannot be meant). Any other packet, fill that is not 0xFF, or a range outside the
// memory is a protocol error: logged, the packet is not executed, and the adapter stays usable.
class CommandInterpreter {
 public:
  CommandInterpreter(TargetMemory& memory, ProtocolLog& log) : memory_(memory), log_(log) {}

  void OnPacket(const Packet& packet);
  // The next packet of the armed read; false (and logged) when no read is armed.
  bool NextReadPacket(Packet& packet);
  // A reset header ends whatever program or read is under way. A program pass cut short is a
  // protocol error: the chip holds only part of the image announced.
  void OnReset();

  // The n-th image data packet counted from now (1 = the next) is accepted but not stored, as a
  // chip whose write silently failed; 0 disarms.
  void SetUnstoredImagePacket(std::uint64_t n);

  const std::vector<ReceivedCommand>& Commands() const { return commands_; }

 private:
  enum class State { kIdle, kProgramming, kDiscarding, kReading };

  void OnCommandPacket(const Packet& packet);
  void OnImagePacket(const Packet& packet);
  void StartProgram(std::uint64_t address, std::uint64_t wordCount);
  void StartRead(std::uint64_t address, std::uint64_t wordCount);
  bool FillIsErased(const Packet& packet, std::size_t from, const char* what);

  TargetMemory& memory_;
  ProtocolLog& log_;
  std::vector<ReceivedCommand> commands_;

  State state_ = State::kIdle;
  std::uint64_t nextOffset_ = 0;   // byte offset of the next image or read packet
  std::uint64_t bytesLeft_ = 0;    // image bytes still announced by the program header
  std::uint64_t packetsLeft_ = 0;  // packets still to come (program) or to be read
  std::uint64_t packetsAnnounced_ = 0;

  std::uint64_t imagePacketsSeen_ = 0;
  std::uint64_t unstoredImagePacket_ = 0;
};

}  // namespace sim
