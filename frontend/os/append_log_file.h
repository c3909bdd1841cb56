#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/append_log.h"

namespace varnel {

// An open log file as a platform gives it: the system calls one append needs and nothing of the
// rule that keeps lines whole, which LineAppendLog holds for every platform. A call that fails
// sets `reason` to the system's words for why.
class AppendLogFile {
 public:
  virtual ~AppendLogFile() = default;

  enum class LockTry { kTaken, kHeldElsewhere, kFailed };
  // The exclusive lock of the whole file that every writer of the log agrees on, if it can be had
  // now; never waits.
  virtual LockTry TryLock(std::string& reason) = 0;
  virtual void Unlock() = 0;
  virtual bool Size(int64_t& size, std::string& reason) = 0;
  // False when the byte cannot be read (the file was opened for writing only).
  virtual bool ReadByteAt(int64_t offset, char& byte) = 0;
  // Appends at the end of the file; how many bytes went, 0 (with `reason`) when none could.
  virtual size_t WriteSome(const char* bytes, size_t count, std::string& reason) = 0;
  virtual bool Flush(std::string& reason) = 0;
  // Best effort: where the file cannot be shortened, the next record still starts a line of its
  // own.
  virtual void CutBackTo(int64_t size) = 0;
};

// How long and how AppendLine waits for a lock that another writer holds. The defaults are the
// programs'; a test shortens them and plays the stop signal.
struct LockWaitRules {
  std::chrono::milliseconds sinceLastGrowth = std::chrono::seconds(AppendLog::kLockWaitSeconds);
  std::chrono::milliseconds cap = std::chrono::seconds(AppendLog::kLockWaitCapSeconds);
  std::chrono::milliseconds retryInterval = std::chrono::milliseconds(10);
  std::function<int()> stopSignal;  // the pending stop signal, or 0; none: the process's own
};

// Sleeps between two tries of the lock; each platform's file has it.
void PauseBeforeLockRetry(std::chrono::milliseconds interval);

// The one rule of appending to a log, on any platform's file.
class LineAppendLog : public AppendLog {
 public:
  explicit LineAppendLog(std::unique_ptr<AppendLogFile> file, LockWaitRules rules = {})
      : file_(std::move(file)), rules_(std::move(rules)) {}

  bool AppendLine(const std::string& line, std::string& error) override;
  void WhileWaitingForLock(std::function<void()> pump) override { pump_ = std::move(pump); }

 private:
  bool WaitForLock(std::string& error);
  bool AppendUnderLock(const std::string& line, std::string& error);
  bool EndsInLineEnd(int64_t size);
  bool WriteAll(const std::string& record, std::string& error);

  std::unique_ptr<AppendLogFile> file_;
  LockWaitRules rules_;
  std::function<void()> pump_;
};

}  // namespace varnel
