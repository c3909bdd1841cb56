#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serial/serial_ledger.h"
#include "serial/serial_settings.h"

namespace varnel::serial {

struct SerialReservation {
  uint64_t number = 0;
  std::string adapterId;
};

struct SerialStatus {
  SerialSettings settings;
  std::optional<uint64_t> next;  // none: the range is used up
  uint64_t left = 0;
  uint64_t passed = 0, failed = 0, unfinished = 0;
};

// A serial store: one text file per product line on a bench, with the settings an engineer
// writes by hand and the records (serial_records.h) of every number the programs issued from it.
// Its one promise: no number is ever given out twice, whatever crashes. Every reservation is on
// the disk before the caller gets its number, and every process that takes numbers from the file
// re-reads it under the lock that all of them share.
class SerialStore {
 public:
  // How long a reservation waits for another process's hold of the store before it gives up.
  static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

  // Reads and checks the store (settings and records). Error: a message naming the store and the
  // line or key ("STORE line 4: unknown key 'adress'"...). The caller exits 2 with it.
  static std::variant<SerialStore, std::string> Open(const std::string& path);

  const SerialSettings& Settings() const { return settings_; }
  const std::string& Path() const { return path_; }

  // Reserves one number per adapter, in the order given (the caller passes port order), under
  // the store's lock between processes, re-reading the file under the lock so that numbers other
  // processes took are never given again; the reservation is on disk and flushed to the device
  // before it returns. Error: the range is used up (with how many were issued), the file cannot
  // be written (full disk, read-only), the lock was not had in time, the settings were changed
  // since Open (the caller laid its plans on the old ones).
  std::variant<std::vector<SerialReservation>, std::string> Reserve(
      const std::vector<std::string>& adapterIds, const std::string& imageSha256);

  // Appends the number's end (passed or failed) to the store; an error text when it cannot, or
  // when the number has no reservation or has its end already.
  std::optional<std::string> RecordEnd(uint64_t number, bool passed);

  // As of the last read: Open, or this object's last Reserve or RecordEnd.
  SerialStatus Status() const;

  // For tests of a store held elsewhere: a shorter wait than kDefaultLockWait.
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

 private:
  SerialStore(std::string path, SerialSettings settings, SerialLedger ledger)
      : path_(std::move(path)), settings_(settings), ledger_(std::move(ledger)) {}

  std::string path_;
  SerialSettings settings_;
  SerialLedger ledger_;
  std::chrono::milliseconds lockWait_ = kDefaultLockWait;
};

}  // namespace varnel::serial
