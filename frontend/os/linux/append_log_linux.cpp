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
  PosixAppendLog(int fd, bool readable) : fd_(fd), readable_(readable) {}
  ~PosixAppendLog() override { close(fd_); }

  bool AppendLine(const std::string& line, std::string& error) override {
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return Fail("cannot lock it", error);
    }
    const bool written = AppendUnderLock(line, error);
    flock(fd_, LOCK_UN);
    return written;
  }

 private:
  // Under the lock the file is ours: its size now is where this line begins. A line that cannot
  // be written whole and flushed is cut off again, so that no half line is left for the next
  // record, of this bench or another, to be glued to.
  bool AppendUnderLock(const std::string& line, std::string& error) {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return Fail("cannot tell its size", error);
    const off_t sizeBefore = status.st_size;
    const std::string record = EndsInLineEnd(sizeBefore) ? line : "\n" + line;
    if (WriteAll(record, error) && Sync(error)) return true;
    while (ftruncate(fd_, sizeBefore) != 0 && errno == EINTR) {
    }
    return false;
  }

  // False only when the file is known to end inside a line (another writer stopped in the middle
  // of one, say by a power cut): the next record then starts on a line of its own.
  bool EndsInLineEnd(off_t size) const {
    if (size == 0 || !readable_) return true;
    char last = '\n';
    while (pread(fd_, &last, 1, size - 1) < 0 && errno == EINTR) {
    }
    return last == '\n';
  }

  // One write() normally carries the whole line; a short write is continued under the same lock,
  // so the line still stays in one piece.
  bool WriteAll(const std::string& line, std::string& error) {
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail("cannot write to it", error);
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
  bool readable_;
};

// Opens without waiting: O_NONBLOCK keeps a FIFO from blocking the open until a reader comes.
// Read access is asked for (to see how the file ends) but not needed.
int OpenForAppending(const std::string& fileName, bool& readable) {
  constexpr int kFlags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // 0666 less the umask: a log in a group's shared folder stays writable for the next bench user
  // where the umask allows it.
  constexpr mode_t kNewFileMode = 0666;
  readable = true;
  int fd = open(fileName.c_str(), O_RDWR | kFlags, kNewFileMode);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = open(fileName.c_str(), O_WRONLY | kFlags, kNewFileMode);
  }
  return fd;
}

}  // namespace

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  // Anything but a regular file is refused before it is opened: opening a device can have
  // effects of its own, and a FIFO would wait for a reader.
  struct stat status {};
  if (stat(fileName.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  bool readable = false;
  const int fd = OpenForAppending(fileName, readable);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Checked again on what was opened: the name may have been replaced meanwhile.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = "not a regular file";
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<PosixAppendLog>(fd, readable);
}

}  // namespace varnel
