#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "job/serial_overlay.h"
#include "serial/serial_store.h"

namespace varnel {

// A chip's serial number: the number the store reserved for it and the bytes it takes in the job.
struct ChipSerial {
  uint64_t number = 0;
  std::string adapterId;
  SerialOverlay overlay;
};

// A serial store as the jobs of varnel-cli and the window use it: opened and checked, also for a
// place the job can reach, before anything is sent; a number reserved (on disk) for every chip
// before its job; each number's end recorded after it.
class SerialNumbers {
 public:
  // Opens and checks the store. Error: the store's own refusal, or a place beyond the largest job
  // ("STORE: the serial number's place ..."); nothing may be sent then.
  static std::variant<SerialNumbers, std::string> Open(const std::string& storePath);

  // One number per adapter, in the order given (a gang's port order), each reserved on disk with
  // the image's SHA-256 before this returns. Error: why none could be; nothing may be sent then.
  std::variant<std::vector<ChipSerial>, std::string> Reserve(
      const std::vector<std::string>& adapterIds, const std::string& imageSha256);

  // The bytes of a number the store handed out, for a job that did not reserve it itself (a
  // gang's worker, given its number by the gang).
  ChipSerial ForNumber(uint64_t number, const std::string& adapterId) const;

  // Records whether the chip with this number passed. Error: why the store cannot record it.
  std::optional<std::string> RecordEnd(uint64_t number, bool passed);

  const std::string& StorePath() const { return store_.Path(); }

 private:
  explicit SerialNumbers(serial::SerialStore store) : store_(std::move(store)) {}

  serial::SerialStore store_;
};

// "Serial number 1005", the line both programs show with a chip's job.
std::string SerialNumberLine(uint64_t number);

}  // namespace varnel
