/*
 * Interprets 64-byte packets as commands or image data, depending on a small state machine. A
 * program header makes the packets that follow image data until the announced number has arrived;
 * a read command arms NextReadPacket, which hands out memory packet by packet. Both passes share
 * nextOffset_ and packetsLeft_, so only one can be under way, and each falls back to idle when its
 * count reaches zero. Accepted commands are appended to commands_, while errors go to the log and
 * leave the interpreter able to take the next packet.
 */
#include "command_interpreter.h"

#include <algorithm>
#include <span>
#include <string>

namespace sim {
namespace {

constexpr std::uint8_t kFill = 0xFF;

std::uint32_t BigEndianWord(const Packet& packet) {
  return static_cast<std::uint32_t>(packet[0]) << 24 | static_cast<std::uint32_t>(packet[1]) << 16 |
         static_cast<std::uint32_t>(packet[2]) << 8 | packet[3];
}

std::uint32_t LittleEndianWord(const Packet& packet) {
  return static_cast<std::uint32_t>(packet[7]) << 24 | static_cast<std::uint32_t>(packet[6]) << 16 |
         static_cast<std::uint32_t>(packet[5]) << 8 | packet[4];
}

// Rounds up: 64 bytes give 1 packet, 65 give 2.
std::uint64_t PacketsFor(std::uint64_t bytes) {
  return (bytes + kPacketSize - 1) / kPacketSize;
}

}  // namespace

// During a program pass the content is not examined for commands, so image data that happens to
// look like a command header is still data.
void CommandInterpreter::OnPacket(const Packet& packet) {
  switch (state_) {
    case State::kProgramming:
    case State::kDiscarding:
      OnImagePacket(packet);
      return;
    case State::kReading:
      // The host moved on before fetching everything it asked for: nothing is lost by that.
      state_ = State::kIdle;
      break;
    case State::kIdle:
      break;
  }
  OnCommandPacket(packet);
}

void CommandInterpreter::OnCommandPacket(const Packet& packet) {
  const std::uint32_t word = BigEndianWord(packet);
  const std::uint32_t opcode = word >> 28;
  // The count word carries count - 1; the sum is taken in 64 bits so FF FF FF FF means 2^32.
  const std::uint64_t wordCount = std::uint64_t{LittleEndianWord(packet)} + 1;
  // For 10 00 08 00 the low 28 bits are 0x800, which gives word address 0x100 and byte offset
  // 0x400.
  const std::uint64_t address = (word & 0x0FFFFFFF) >> 3;

  // Must come before the switch, where opcode 0 would take a lead-in for a read of 2^32 words.
  if (opcode == 0x0 && word == 0 && wordCount == (std::uint64_t{1} << 32)) {
    if (FillIsErased(packet, 4, "lead-in")) commands_.push_back({CommandKind::kLeadIn});
    return;
  }
  switch (opcode) {
    case 0x0:
      // Reads and program headers carry their count in bytes 4 to 7, so their fill starts at byte
      // 8 and not at 4.
      if (FillIsErased(packet, 8, "read command")) StartRead(address, wordCount);
      return;
    case 0x1:
      if (FillIsErased(packet, 8, "program header")) StartProgram(address, wordCount);
      return;
    case 0x2:
      if (FillIsErased(packet, 4, "command 0x2"))
        commands_.push_back({.kind = CommandKind::kCommand2});
      return;
    case 0x3:
      if (FillIsErased(packet, 4, "command 0x3")) {
        // 31 23 00 00 gives parameter 0x123.
        commands_.push_back({.kind = CommandKind::kCommand3, .parameter = (word >> 16) & 0x0FFF});
      }
      return;
    case 0x8:
      if (FillIsErased(packet, 4, "finish command"))
        commands_.push_back({.kind = CommandKind::kFinish});
      return;
    default:
      log_.Record("unknown command word " + Hex(word, 8));
  }
}

void CommandInterpreter::StartProgram(std::uint64_t address, std::uint64_t wordCount) {
  // A count word of FF FF FF FF announces no data at all (count 0).
  if (wordCount == (std::uint64_t{1} << 32)) wordCount = 0;
  // Recorded before the range check, so commands_ also lists program headers whose data is then
  // discarded.
  commands_.push_back({.kind = CommandKind::kProgram, .address = address, .wordCount = wordCount});
  if (wordCount == 0) return;
  // For 20 words this announces 80 bytes, which arrive in 2 packets. The address has at most 25
  // bits and the count is below 2^32, so the products cannot overflow 64 bits.
  nextOffset_ = address * 4;
  bytesLeft_ = wordCount * 4;
  packetsLeft_ = packetsAnnounced_ = PacketsFor(bytesLeft_);
  if (memory_.Contains(nextOffset_, bytesLeft_)) {
    state_ = State::kProgramming;
    return;
  }
  log_.Record("program header for " + std::to_string(wordCount) + " words at word address " +
              std::to_string(address) + " runs past the end of the " +
              std::to_string(memory_.Size()) + "-byte memory; its data is discarded");
  // The announced packets still have to be counted off; in the idle state they would be parsed as
  // commands.
  state_ = State::kDiscarding;
}

void CommandInterpreter::StartRead(std::uint64_t address, std::uint64_t wordCount) {
  commands_.push_back({.kind = CommandKind::kRead, .address = address, .wordCount = wordCount});
  if (!memory_.Contains(address * 4, wordCount * 4)) {
    log_.Record("read command for " + std::to_string(wordCount) + " words at word address " +
                std::to_string(address) + " runs past the end of the " +
                std::to_string(memory_.Size()) + "-byte memory");
    // No packets are armed, so a NextReadPacket that follows fails and is logged as well.
    state_ = State::kIdle;
    return;
  }
  nextOffset_ = address * 4;
  packetsLeft_ = packetsAnnounced_ = PacketsFor(wordCount * 4);
  state_ = State::kReading;
}

void CommandInterpreter::OnImagePacket(const Packet& packet) {
  // An 80-byte image takes 64 bytes from the first packet and 16 from the second, whose bytes from
  // 16 on must be FF.
  const std::size_t imageBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(bytesLeft_, kPacketSize));
  // Runs on across passes and counts discarded packets too; SetUnstoredImagePacket relies on it
  // never restarting.
  ++imagePacketsSeen_;
  const bool stored = imagePacketsSeen_ != unstoredImagePacket_;
  if (state_ == State::kProgramming && stored) {
    memory_.Write(static_cast<std::size_t>(nextOffset_),
                  std::span<const std::uint8_t>(packet.data(), imageBytes));
  }
  // The result is not needed: wrong fill is logged, but the image bytes have been handled and the
  // pass goes on.
  FillIsErased(packet, imageBytes, "last image packet");
  nextOffset_ += imageBytes;
  bytesLeft_ -= imageBytes;
  if (--packetsLeft_ == 0) state_ = State::kIdle;
}

bool CommandInterpreter::NextReadPacket(Packet& packet) {
  if (state_ != State::kReading) {
    log_.Record("packet read without a read command that still has packets to return");
    return false;
  }
  memory_.Read(nextOffset_, packet);
  nextOffset_ += kPacketSize;
  if (--packetsLeft_ == 0) state_ = State::kIdle;
  return true;
}

// Only a program pass is reported: a discarded one was logged at its header, and an unfinished
// read loses nothing. With 10 packets announced and 7 left, the entry says 3 of 10. The counters
// can stay as they are because the next program or read sets those it uses.
void CommandInterpreter::OnReset() {
  if (state_ == State::kProgramming) {
    log_.Record("reset after " + std::to_string(packetsAnnounced_ - packetsLeft_) + " of the " +
                std::to_string(packetsAnnounced_) + " image packets announced");
  }
  state_ = State::kIdle;
}

void CommandInterpreter::SetUnstoredImagePacket(std::uint64_t n) {
  // Stored as an absolute number: after 5 packets, n = 2 gives 7. The count is at least 1 when it
  // is compared, so 0 matches no packet.
  unstoredImagePacket_ = n == 0 ? 0 : imagePacketsSeen_ + n;
}

// Logs only the first wrong byte, with its index counted from the start of the packet rather than
// from `from`.
bool CommandInterpreter::FillIsErased(const Packet& packet, std::size_t from, const char* what) {
  const auto bad = std::find_if(packet.begin() + static_cast<std::ptrdiff_t>(from), packet.end(),
                                [](std::uint8_t byte) { return byte != kFill; });
  if (bad == packet.end()) return true;
  log_.Record(std::string(what) + ": fill byte " + std::to_string(bad - packet.begin()) + " is " +
              Hex(*bad, 2) + ", not FF");
  return false;
}

}  // namespace sim
