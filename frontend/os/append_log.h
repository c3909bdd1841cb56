#pragma once

#include <functional>
#include <memory>
#include <string>

namespace varnel {

// A log file that lines are appended to, shared safely with other processes (two benches on one
// log on a file server): each line goes out in one append under an exclusive lock of the file
// and is on disk (fsync / FlushFileBuffers) before AppendLine returns. So a line is never
// interleaved with another writer's, and a line that was reported written survives a power cut.
//
// The lock is waited for, but not forever: a holder that keeps it without writing (a stuck network
// file system, a tool that locks the file) would otherwise hold the job, and the window, with it.
// The wait ends kLockWaitSeconds after the log last grew (other benches appending to it is
// progress, however long their queue), at kLockWaitCapSeconds in all (within the silence a gang
// allows its workers), and when a stop signal arrives while it waits.
class AppendLog {
 public:
  // Opens or creates the file for appending (on POSIX created 0666 less the umask, so a group's
  // shared folder keeps it writable for the group). A FIFO, device or folder is refused at once,
  // without waiting for a reader. Null and `error` set when it cannot be opened.
  static std::unique_ptr<AppendLog> Open(const std::string& fileName, std::string& error);
  virtual ~AppendLog() = default;

  static constexpr int kLockWaitSeconds = 5;
  static constexpr int kLockWaitCapSeconds = 25;

  // Appends line (which ends with its line end); false and `error` set when not all of it is
  // known to be on disk. On POSIX a failed append (a full disk) leaves the file as it was, and a
  // line never continues the cut end of an earlier writer's: it then starts on a line of its own.
  virtual bool AppendLine(const std::string& line, std::string& error) = 0;

  // Called every few milliseconds while AppendLine waits for the lock, so that a window keeps
  // drawing and answering meanwhile.
  virtual void WhileWaitingForLock(std::function<void()> pump) = 0;
};

}  // namespace varnel
