#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "adapter/adapter_identity.h"
#include "command_interpreter.h"
#include "protocol_log.h"
#include "target_memory.h"

namespace sim {

struct AdapterConfig {
  std::size_t memorySize = std::size_t{2} << 20;
  std::uint8_t eraseValue = 0xFF;
  // Bytes of one feature report of the data collection, report id included: the report id and
  // one 64-byte packet.
  std::size_t featureReportLength = 65;
};

// Faults for tests. Every "n-th" counts from the SetFaults call that armed it, 1 being the next
// one; 0 (or an empty optional) means never.
struct AdapterFaults {
  struct Cell {
    std::size_t offset = 0;
    std::uint8_t value = 0;  // the mask of a flipped cell, the value of a stuck one
  };
  std::vector<Cell> flippedCells;
  std::vector<Cell> stuckCells;
  // The n-th image data packet is taken in but not stored: only a read-back shows it.
  std::uint64_t unstoredImagePacket = 0;
  // The n-th write header is refused: the report that completes it fails, no data is expected.
  std::uint64_t refusedWrite = 0;
  // The n-th feature read fails; the packet it would have returned is not consumed.
  std::uint64_t refusedRead = 0;
  // The n-th reset header is refused.
  std::uint64_t refusedReset = 0;
  // The n-th feature read is answered with only this many bytes (report id included).
  std::uint64_t shortRead = 0;
  std::size_t shortReadLength = 33;
  // After this many reports (output reports of both collections and feature reads) the adapter
  // drops off the bus: every later report fails, as for an unplugged device.
  std::optional<std::uint64_t> dropOffAfterReports;
  // A production series in one process: a lead-in packet starts the next chip. When set, the
  // flipped and stuck cells belong to the n-th chip only; the other chips are sound.
  std::uint64_t faultyChip = 0;
  // The adapter leaves the bus after the finish packet of the n-th chip, as if unplugged.
  std::uint64_t unplugAfterChip = 0;
};

// The programming adapter as its two HID collections see it, free of any platform code. The
// host side (a HID platform binding in-process, or a uhid device program) hands it every output
// report of the command collection (usage 3) and of the data collection (usage 0), and asks it
// for the feature reports of the data collection.
//
// Framing undone here: an 8-byte command header 55 53 42 43 (byte 4..5 length, byte 6: 1 read,
// 2 write, 4 reset, byte 7 0) arrives in the payload (everything after the report-id byte) of
// one or more command reports; bytes of the last report past the header are zero fill. A write
// header announces one 64-byte packet, which arrives in the payload of one or more data
// reports, likewise zero-filled. A read header announces a 64-byte packet, which the next
// feature read returns after report id 0. The packets then go to the CommandInterpreter.
//
// Protocol errors (a wrong report id, a bad header, data without a header, a feature read
// without a read header, ...) are logged; the report is still taken off the bus, the transfer
// in progress is dropped, and the adapter stays usable. Not thread-safe: one caller at a time.
class AdapterEmulator {
 public:
  explicit AdapterEmulator(const AdapterConfig& config = {});

  // One output report, report-id byte first. False when the bus refuses it (injected fault or
  // unplugged), as a failed system write; true otherwise, protocol errors included.
  bool OnCommandReport(const std::uint8_t* report, std::size_t length);
  bool OnDataReport(const std::uint8_t* report, std::size_t length);
  // One feature read of the data collection into `buffer` of `length` bytes. Returns the number
  // of bytes answered: the feature report length (or `length` when that is shorter), fewer for
  // a short answer, 0 when the read fails.
  std::size_t OnFeatureRead(std::uint8_t* buffer, std::size_t length);

  // Arms a new set of faults (memory cell faults are added to the chip's) and restarts counting.
  void SetFaults(const AdapterFaults& faults);
  // The device leaves the bus, or comes back (with its memory as it was).
  void Unplug() { pluggedIn_ = false; }
  void PlugIn();
  bool IsPluggedIn() const { return pluggedIn_; }

  const AdapterConfig& Config() const { return config_; }
  TargetMemory& Memory() { return memory_; }
  const TargetMemory& Memory() const { return memory_; }
  const ProtocolLog& Log() const { return log_; }
  ProtocolLog& Log() { return log_; }
  const std::vector<ReceivedCommand>& Commands() const { return interpreter_.Commands(); }

  // Transfers completed, for tests and benchmarks.
  std::uint64_t PacketsWritten() const { return packetsWritten_; }
  std::uint64_t PacketsRead() const { return packetsRead_; }
  std::uint64_t Resets() const { return resets_; }

 private:
  enum class Collection { kCommand, kData };
  static constexpr std::size_t kHeaderSize = 8;

  // Counts the report against the drop-off fault; false when the adapter is (now) off the bus.
  bool TakeReportOffBus();
  // The report's payload, or an empty span (logged) when its report id is wrong.
  std::span<const std::uint8_t> Payload(const std::uint8_t* report, std::size_t length,
                                        Collection collection);
  // False when the header completed by this report is to be refused.
  bool OnHeader();
  void CheckZeroFill(std::span<const std::uint8_t> rest, Collection collection);
  void DropWriteInProgress(const char* reason);
  // Chip-counting faults, told of every command packet the interpreter took.
  void OnCommand(CommandKind kind);
  void ArmCellFaults();

  AdapterConfig config_;
  TargetMemory memory_;
  ProtocolLog log_;
  CommandInterpreter interpreter_;
  bool pluggedIn_ = true;

  std::array<std::uint8_t, kHeaderSize> header_{};
  std::size_t headerFill_ = 0;
  bool writeAnnounced_ = false;
  Packet writePacket_{};
  std::size_t writeFill_ = 0;
  bool readAnnounced_ = false;

  AdapterFaults faults_;
  std::uint64_t reportsSinceFaults_ = 0;
  std::uint64_t writesSinceFaults_ = 0;
  std::uint64_t readsSinceFaults_ = 0;
  std::uint64_t resetsSinceFaults_ = 0;
  std::uint64_t chipsSinceFaults_ = 0;
  std::uint64_t finishesSinceFaults_ = 0;

  std::uint64_t packetsWritten_ = 0;
  std::uint64_t packetsRead_ = 0;
  std::uint64_t resets_ = 0;
};

}  // namespace sim
