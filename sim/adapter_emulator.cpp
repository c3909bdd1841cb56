/*
 * Turns raw HID reports into 64-byte packets for the interpreter and hands its read packets back
 * as feature reports. A report first has to get past the bus check, which also counts it for the
 * drop-off fault; its payload then fills either the 8-byte header or the announced write packet. A
 * completed header sets writeAnnounced_ or readAnnounced_, and the following data reports or
 * feature read use that announcement up, so header and transfer must alternate. Injected faults
 * compare counters that restart in SetFaults.
 */
#include "adapter_emulator.h"

#include <algorithm>
#include <string>

namespace sim {
namespace {

constexpr std::array<std::uint8_t, 4> kHeaderMagic = {0x55, 0x53, 0x42, 0x43};
constexpr std::uint8_t kReadCommand = 1;
constexpr std::uint8_t kWriteCommand = 2;
constexpr std::uint8_t kResetCommand = 4;

// The callers increment before they compare, so the first event is 1 and an n of 0 can never
// match.
bool IsNth(std::uint64_t count, std::uint64_t n) {
  return n != 0 && count == n;
}

}  // namespace

// The interpreter is handed references to memory_ and log_, so both must stay declared ahead of it
// in the class: members are built in declaration order.
AdapterEmulator::AdapterEmulator(const AdapterConfig& config)
    : config_(config), memory_(config.memorySize, config.eraseValue), interpreter_(memory_, log_) {}

bool AdapterEmulator::OnCommandReport(const std::uint8_t* report, std::size_t length) {
  if (!TakeReportOffBus()) return false;
  const std::span<const std::uint8_t> payload = Payload(report, length, Collection::kCommand);
  if (payload.empty()) return true;
  // A header may be split: with 5-byte payloads the first report gives 5 bytes, the second gives
  // 3, and its last 2 must be zero fill.
  const std::size_t taken = std::min(kHeaderSize - headerFill_, payload.size());
  std::copy_n(payload.begin(), taken, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
  headerFill_ += taken;
  if (headerFill_ < kHeaderSize) return true;
  // Cleared before the header is judged, so that after a bad or refused one the next report starts
  // again at byte 0.
  headerFill_ = 0;
  CheckZeroFill(payload.subspan(taken), Collection::kCommand);
  return OnHeader();
}

bool AdapterEmulator::OnHeader() {
  // Made only for a log entry: every packet passes here, and formatting costs more than the rest.
  const auto text = [this] {
    return "command header " + Hex(header_[0], 2) + " " + Hex(header_[1], 2) + " " +
           Hex(header_[2], 2) + " " + Hex(header_[3], 2) + " " + Hex(header_[4], 2) + " " +
           Hex(header_[5], 2) + " " + Hex(header_[6], 2) + " " + Hex(header_[7], 2);
  };
  if (!std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), header_.begin()) || header_[7] != 0) {
    log_.Record(text() + ": not a command header");
    return true;
  }
  // Any well-formed header uses up a pending read announcement, even when it is another read
  // header.
  if (readAnnounced_) {
    log_.Record("read header not followed by a feature read before the next " + text());
    readAnnounced_ = false;
  }
  switch (header_[6]) {
    case kResetCommand:
      // Only logged: the reset is still carried out.
      if (header_[4] != 0 || header_[5] != 0) log_.Record(text() + ": reset with a length");
      // A refused reset advances the fault count but not resets_, and leaves a half-filled write
      // and the interpreter as they were.
      if (IsNth(++resetsSinceFaults_, faults_.refusedReset)) return false;
      ++resets_;
      DropWriteInProgress("a reset");
      interpreter_.OnReset();
      return true;
    case kWriteCommand:
      if (header_[4] != 0 || header_[5] != kPacketSize) {
        log_.Record(text() + ": a write announces 00 40 (64 bytes)");
        return true;
      }
      // Headers with a wrong length have returned by now, so they do not count towards the n-th
      // write.
      if (IsNth(++writesSinceFaults_, faults_.refusedWrite)) return false;
      DropWriteInProgress("a new write header");
      writeAnnounced_ = true;
      writeFill_ = 0;
      return true;
    case kReadCommand:
      if (header_[4] != 0 || header_[5] != kPacketSize) {
        log_.Record(text() + ": a read announces 00 40 (64 bytes)");
        return true;
      }
      DropWriteInProgress("a read header");
      readAnnounced_ = true;
      return true;
    default:
      log_.Record(text() + ": unknown command " + Hex(header_[6], 2));
      return true;
  }
}

bool AdapterEmulator::OnDataReport(const std::uint8_t* report, std::size_t length) {
  if (!TakeReportOffBus()) return false;
  const std::span<const std::uint8_t> payload = Payload(report, length, Collection::kData);
  if (payload.empty()) return true;
  if (!writeAnnounced_) {
    log_.Record("data report without a write header");
    return true;
  }
  // With 40-byte payloads the first report supplies 40 bytes and the second 24; the remaining 16
  // are checked as zero fill.
  const std::size_t taken = std::min(kPacketSize - writeFill_, payload.size());
  std::copy_n(payload.begin(), taken,
              writePacket_.begin() + static_cast<std::ptrdiff_t>(writeFill_));
  writeFill_ += taken;
  if (writeFill_ < kPacketSize) return true;
  // One header covers one packet. writeFill_ stays at 64 until the next write header zeroes it.
  writeAnnounced_ = false;
  CheckZeroFill(payload.subspan(taken), Collection::kData);
  ++packetsWritten_;
  // The interpreter appends at most one command per packet, so a longer list means this packet was
  // accepted as a command; image data and rejected packets leave it unchanged.
  const std::size_t commandsBefore = interpreter_.Commands().size();
  interpreter_.OnPacket(writePacket_);
  if (interpreter_.Commands().size() > commandsBefore)
    OnCommand(interpreter_.Commands().back().kind);
  return true;
}

std::size_t AdapterEmulator::OnFeatureRead(std::uint8_t* buffer, std::size_t length) {
  if (!TakeReportOffBus()) return 0;
  // Counted before the announcement is checked, so a feature read without a read header also
  // advances the refusedRead and shortRead counts.
  const std::uint64_t read = ++readsSinceFaults_;
  if (IsNth(read, faults_.refusedRead)) {
    // The interpreter has not been asked yet, so the packet stays next in line, but the host needs
    // a new read header to fetch it.
    readAnnounced_ = false;
    return 0;
  }
  if (!readAnnounced_) {
    log_.Record("feature read without a read header");
    return 0;
  }
  readAnnounced_ = false;
  if (length == 0) {
    log_.Record("feature read into an empty buffer");
    return 0;
  }
  Packet packet;
  if (!interpreter_.NextReadPacket(packet)) return 0;
  ++packetsRead_;
  // With the default length of 65 and a short read of 33, the host gets the report id and 32
  // packet bytes. The packet is already consumed, so the other 32 are not offered again.
  std::size_t answered = std::min(length, config_.featureReportLength);
  if (IsNth(read, faults_.shortRead)) answered = std::min(answered, faults_.shortReadLength);
  if (answered == 0) return 0;
  buffer[0] = 0;
  // Byte 0 is the report id, so packet byte i - 1 lands at i; a report configured longer than 65
  // bytes is padded with zeros.
  for (std::size_t i = 1; i < answered; ++i) buffer[i] = i <= kPacketSize ? packet[i - 1] : 0;
  return answered;
}

void AdapterEmulator::SetFaults(const AdapterFaults& faults) {
  faults_ = faults;
  // With a faultyChip set, the cells wait for that chip's lead-in in OnCommand.
  if (faults.faultyChip == 0) ArmCellFaults();
  interpreter_.SetUnstoredImagePacket(faults.unstoredImagePacket);
  reportsSinceFaults_ = writesSinceFaults_ = readsSinceFaults_ = resetsSinceFaults_ = 0;
  chipsSinceFaults_ = finishesSinceFaults_ = 0;
}

void AdapterEmulator::ArmCellFaults() {
  for (const AdapterFaults::Cell& cell : faults_.flippedCells)
    memory_.FlipOnWrite(cell.offset, cell.value);
  for (const AdapterFaults::Cell& cell : faults_.stuckCells)
    memory_.StickAt(cell.offset, cell.value);
}

void AdapterEmulator::OnCommand(CommandKind kind) {
  // With faultyChip 2, the first lead-in clears the cell faults, the second clears and arms them,
  // and the third clears them again.
  if (kind == CommandKind::kLeadIn && faults_.faultyChip != 0) {
    memory_.ClearFaults();
    if (++chipsSinceFaults_ == faults_.faultyChip) ArmCellFaults();
  }
  // The report carrying the finish packet still succeeds; the next one finds the adapter gone.
  if (kind == CommandKind::kFinish && IsNth(++finishesSinceFaults_, faults_.unplugAfterChip)) {
    Unplug();
  }
}

void AdapterEmulator::PlugIn() {
  // A device that comes back starts with a clean bus state; the chip keeps its memory.
  pluggedIn_ = true;
  headerFill_ = 0;
  writeAnnounced_ = readAnnounced_ = false;
  // The report count is already at the limit after a drop-off, so a limit left armed would take
  // the adapter off the bus again at its next report.
  faults_.dropOffAfterReports.reset();
  interpreter_.OnReset();
}

// With a limit of 3, three reports pass and the fourth unplugs the adapter and fails. Malformed
// reports count too, because this runs before their content is looked at.
bool AdapterEmulator::TakeReportOffBus() {
  if (!pluggedIn_) return false;
  if (faults_.dropOffAfterReports && reportsSinceFaults_ >= *faults_.dropOffAfterReports) {
    pluggedIn_ = false;
    return false;
  }
  ++reportsSinceFaults_;
  return true;
}

// The span points into the caller's report and copies nothing. An accepted report has at least one
// payload byte, so an empty span always means a logged error, which the callers still answer as a
// report taken.
std::span<const std::uint8_t> AdapterEmulator::Payload(const std::uint8_t* report,
                                                       std::size_t length, Collection collection) {
  const char* name = collection == Collection::kCommand ? "command" : "data";
  if (length < 2) {
    log_.Record(std::string(name) + " report of " + std::to_string(length) +
                " bytes carries no payload");
    return {};
  }
  if (report[0] != 0) {
    log_.Record(std::string(name) + " report with report id " + Hex(report[0], 2) + ", not 00");
    return {};
  }
  return {report + 1, length - 1};
}

// Logs just the first non-zero byte and does not stop the transfer, which is already complete.
void AdapterEmulator::CheckZeroFill(std::span<const std::uint8_t> rest, Collection collection) {
  const auto bad = std::find_if(rest.begin(), rest.end(), [](std::uint8_t b) { return b != 0; });
  if (bad == rest.end()) return;
  log_.Record(std::string(collection == Collection::kCommand ? "command" : "data") +
              " report: byte " + Hex(*bad, 2) + " after the transfer where zero fill belongs");
}

// An announced write with no data yet is logged too, as 0 of 64 bytes.
void AdapterEmulator::DropWriteInProgress(const char* reason) {
  if (!writeAnnounced_) return;
  log_.Record("write of " + std::to_string(writeFill_) + " of 64 bytes cut short by " + reason);
  writeAnnounced_ = false;
  writeFill_ = 0;
}

}  // namespace sim
