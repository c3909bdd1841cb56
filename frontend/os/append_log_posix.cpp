/*
 * Appends lines to a regular file that several processes may write to at once. Open checks the
 * descriptor and hands it to PosixAppendLog, which closes it when destroyed; AppendLine then locks
 * the file, writes, syncs and unlocks. The flock is advisory, so it keeps apart only writers that
 * take it too.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/append_log.h"

namespace varnel {

namespace {

class PosixAppendLog : public AppendLog {
 public:
  explicit PosixAppendLog(int fd) : fd_(fd) {}
  ~PosixAppendLog() override { close(fd_); }

  // No line end is added here: the caller's string goes out as it is.
  bool AppendLine(const std::string& line, std::string& error) override {
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return Fail("cannot lock it", error);
    }
    // Sync runs only after a complete write, and both fill in the error before the unlock can
    // change errno.
    const bool written = WriteAll(line, error) && Sync(error);
    flock(fd_, LOCK_UN);
    return written;
  }

 private:
  // One write() normally carries the whole line; a short write on a full disk is continued
  // under the same lock, so the line still stays in one piece.
  bool WriteAll(const std::string& line, std::string& error) {
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail("cannot write to it", error);
      // If 60 of 100 bytes went, the next write asks for the remaining 40.
      done += static_cast<size_t>(n);
    }
    return true;
  }

  bool Sync(std::string& error) {
    while (fsync(fd_) != 0) {
      if (errno != EINTR) return Fail("cannot flush it to disk", error);
    }
    return true;
  }

  static bool Fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
  }

  int fd_;
};

}  // namespace

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  const int fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<PosixAppendLog>(fd);
}

}  // namespace varnel
