/*
 * Issues serial numbers from a store file and records how each one ended. Reserve and RecordEnd
 * follow one path: open and lock the file, read it afresh, check the request against what was
 * read, append, and only then replace the ledger kept in memory. The file is thus the authority,
 * and ledger_ is a snapshot that only Status reads. A failed call leaves that snapshot as it was.
 */
#include "serial/serial_store.h"

#include <memory>

#include "os/locked_file.h"
#include "printable_text.h"
#include "serial/serial_records.h"
#include "serial/serial_store_text.h"

namespace varnel::serial {

namespace {

// The store read under its lock, held for writing until this goes.
struct HeldStore {
  std::unique_ptr<LockedFile> file;
  // The text exactly as read: its last character shows whether the file ends inside a line, and
  // its size is where a failed append is cut back to.
  std::string content;
  SerialStoreContents contents;
};

std::variant<HeldStore, std::string> ReadLocked(const std::string& path, LockedFile::Access access,
                                                std::chrono::milliseconds lockWait) {
  const std::string store = PrintableText(path);
  const bool forWriting = access == LockedFile::Access::kReadAndAppend;
  std::string reason;
  HeldStore held;
  held.file = LockedFile::Open(path, access, reason);
  if (!held.file) {
    return store + (forWriting ? ": cannot open it for writing: " : ": cannot open it: ") + reason;
  }
  if (!held.file->Lock(lockWait, reason)) return store + ": cannot lock it: " + reason;
  // Read only once the lock is held: a read before it could miss records that another process
  // appends while this one waits, and their numbers would be issued again.
  if (!held.file->ReadAll(held.content, reason)) return store + ": cannot read it: " + reason;
  auto read = ReadSerialStore(path, held.content);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  held.contents = std::move(std::get<SerialStoreContents>(read));
  return held;
}

// Appends records under the lock already held. A store that a crash left ending inside a line
// gets a line end first, so that the new records never continue the cut one; a failed append is
// taken back so that no half record is left.
std::optional<std::string> Append(HeldStore& held, const std::string& path,
                                  const std::string& records) {
  // After "reserved 10" without a line end, a new record would otherwise run on as "reserved
  // 10reserved 1006 ..." and be lost to the reader.
  const bool cutEnd = !held.content.empty() && held.content.back() != '\n';
  std::string reason;
  if (held.file->AppendAndFlush(cutEnd ? "\n" + records : records, reason)) return std::nullopt;
  // The size read under the lock is still the right end, as other processes append only under the
  // same lock. Cutting there also removes the line end added in front.
  held.file->CutBackTo(static_cast<int64_t>(held.content.size()));
  return PrintableText(path) + ": cannot write to it: " + reason;
}

}  // namespace

std::variant<SerialStore, std::string> SerialStore::Open(const std::string& path) {
  auto read = ReadLocked(path, LockedFile::Access::kRead, kDefaultLockWait);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  // The lock is held only for this call. Others may take numbers as soon as it returns, so the
  // ledger kept here serves Status, not the choice of a number.
  SerialStoreContents& contents = std::get<HeldStore>(read).contents;
  return SerialStore(path, contents.settings, std::move(contents.ledger));
}

std::variant<std::vector<SerialReservation>, std::string> SerialStore::Reserve(
    const std::vector<std::string>& adapterIds, const std::string& imageSha256) {
  auto read = ReadLocked(path_, LockedFile::Access::kReadAndAppend, lockWait_);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  HeldStore& held = std::get<HeldStore>(read);
  const std::string store = PrintableText(path_);
  // Compares the parsed values, so an edit to a comment or to spacing passes while a new step or
  // address does not. settings_ is never updated, so this object refuses to reserve for as long as
  // the file differs.
  if (held.contents.settings != settings_) {
    return store + ": its settings were changed since it was read; start again";
  }
  SerialLedger& ledger = held.contents.ledger;
  const uint64_t left = ledger.Left(settings_);
  // All or nothing: with two numbers left and three chips, nothing is reserved. This check also
  // guarantees that Next has a value on every pass of the loop below.
  if (left < adapterIds.size()) {
    const std::string range =
        std::to_string(settings_.first) + ".." + std::to_string(settings_.last);
    const std::string issued = std::to_string(ledger.IssuedInRange(settings_)) + " issued";
    if (left == 0) return store + ": the range " + range + " is used up (" + issued + ")";
    return store + ": the range " + range + " has " + std::to_string(left) + " left for " +
           std::to_string(adapterIds.size()) + " chips (" + issued + ")";
  }
  std::vector<SerialReservation> reservations;
  std::string records;
  const auto now = std::chrono::system_clock::now();
  for (const std::string& adapterId : adapterIds) {
    const uint64_t number = *ledger.Next(settings_);
    // Marking the number as reserved is what moves Next on to the following one. This is the
    // freshly read ledger, so ledger_ is untouched if the append fails.
    ledger.reserved.insert(number);
    reservations.push_back({number, adapterId});
    records += ReservationRecord(number, adapterId, imageSha256, now);
  }
  // No adapters means nothing to write, and the file stays as it is.
  if (reservations.empty()) return reservations;
  // All the records go out in one append, and the numbers are returned only after it succeeded.
  if (auto error = Append(held, path_, records)) return *error;
  ledger_ = std::move(ledger);
  return reservations;
}

// The number may have been reserved by another process, since the check uses the ledger just read.
// Settings are not compared here, so an end can still be recorded after the range was edited.
std::optional<std::string> SerialStore::RecordEnd(uint64_t number, bool passed) {
  auto read = ReadLocked(path_, LockedFile::Access::kReadAndAppend, lockWait_);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  HeldStore& held = std::get<HeldStore>(read);
  SerialLedger& ledger = held.contents.ledger;
  const std::string store = PrintableText(path_);
  if (!ledger.reserved.count(number)) {
    return store + ": " + std::to_string(number) + " was never reserved in it";
  }
  // The first recorded end stands, even when the second report agrees with it.
  if (const auto end = ledger.passed.find(number); end != ledger.passed.end()) {
    return store + ": " + std::to_string(number) + " is already recorded as " +
           std::string(end->second ? kPassedWord : kFailedWord);
  }
  if (auto error =
          Append(held, path_, EndRecord(number, passed, std::chrono::system_clock::now()))) {
    return error;
  }
  ledger.passed.emplace(number, passed);
  ledger_ = std::move(ledger);
  return std::nullopt;
}

SerialStatus SerialStore::Status() const {
  SerialStatus status;
  status.settings = settings_;
  status.next = ledger_.Next(settings_);
  status.left = ledger_.Left(settings_);
  for (const auto& [number, passed] : ledger_.passed) {
    (passed ? status.passed : status.failed) += 1;
  }
  // A number counts as unfinished while its job runs, and for good if no end is ever recorded.
  // With 1005, 1006 and 1007 reserved, 1005 passed and 1006 failed, the result is one of each.
  for (const uint64_t number : ledger_.reserved) {
    if (!ledger_.passed.count(number)) ++status.unfinished;
  }
  return status;
}

}  // namespace varnel::serial
