#pragma once

#include <memory>
#include <string>

namespace varnel {

// A log file that lines are appended to, shared safely with other processes (two benches on one
// log on a file server): each line goes out in one append under an exclusive lock of the file
// and is on disk (fsync / FlushFileBuffers) before AppendLine returns. So a line is never
// interleaved with another writer's, and a line that was reported written survives a power cut.
class AppendLog {
 public:
  // Opens or creates the file for appending; null and `error` set when it cannot.
  static std::unique_ptr<AppendLog> Open(const std::string& fileName, std::string& error);
  virtual ~AppendLog() = default;

  // Appends line (which ends with its line end); false and `error` set when not all of it is
  // known to be on disk.
  virtual bool AppendLine(const std::string& line, std::string& error) = 0;
};

}  // namespace varnel
