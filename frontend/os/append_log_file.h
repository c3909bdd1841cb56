#pragma once

#include <cstddef>
#include <cstdint>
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

  // The exclusive lock of the whole file that every writer of the log agrees on; waits for it.
  virtual bool Lock(std::string& reason) = 0;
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

// The one rule of appending to a log, on any platform's file.
class LineAppendLog : public AppendLog {
 public:
  explicit LineAppendLog(std::unique_ptr<AppendLogFile> file) : file_(std::move(file)) {}

  bool AppendLine(const std::string& line, std::string& error) override;

 private:
  bool AppendUnderLock(const std::string& line, std::string& error);
  bool EndsInLineEnd(int64_t size);
  bool WriteAll(const std::string& record, std::string& error);

  std::unique_ptr<AppendLogFile> file_;
};

}  // namespace varnel
