#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace varnel {

// A small file that several processes read whole and append to, each under a lock of the whole
// file that all of them agree on (flock on Linux, LockFileEx on Windows). Unlike the log's lock,
// this one is waited for only so long: a bench that cannot have it says so instead of hanging.
// Closing the file gives the lock up, so a killed process never leaves it held.
class LockedFile {
 public:
  enum class Access { kRead, kReadAndAppend };

  // Opens an existing regular file (nothing is created; a FIFO, device or folder is refused
  // without waiting for a reader). Null and `error` set when it cannot be opened.
  static std::unique_ptr<LockedFile> Open(const std::string& fileName, Access access,
                                          std::string& error);
  virtual ~LockedFile() = default;

  // Takes the lock, shared for kRead and exclusive for kReadAndAppend, waiting at most `wait`.
  // False with `reason` set when it could not be had.
  virtual bool Lock(std::chrono::milliseconds wait, std::string& reason) = 0;
  virtual void Unlock() = 0;
  // The whole content as it is now.
  virtual bool ReadAll(std::string& content, std::string& reason) = 0;
  // Writes `bytes` at the end of the file and flushes them to the device (fsync /
  // FlushFileBuffers); true only when all of them are known to be there.
  virtual bool AppendAndFlush(const std::string& bytes, std::string& reason) = 0;
  // Best effort: takes a failed append back off the end.
  virtual void CutBackTo(int64_t size) = 0;
};

}  // namespace varnel
