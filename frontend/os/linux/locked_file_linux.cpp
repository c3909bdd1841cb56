/*
 * Lets processes share a file under flock, with a bounded wait for the lock. The descriptor comes
 * from OpenRegularFile and belongs to the PosixLockedFile, which closes it at the end. The access
 * chosen on opening also decides the kind of lock. Reads and appends do not check for the lock, so
 * a caller takes it first and keeps it until a failed append is cut back.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "os/linux/regular_file_linux.h"
#include "os/locked_file.h"

namespace varnel {

namespace {

// Polled rather than queued, so that the wait has a bound without a signal to end it.
constexpr std::chrono::milliseconds kLockRetry{1};

class PosixLockedFile : public LockedFile {
 public:
  PosixLockedFile(int fd, Access access) : fd_(fd), access_(access) {}
  ~PosixLockedFile() override { close(fd_); }

  bool Lock(std::chrono::milliseconds wait, std::string& reason) override {
    const int kind = access_ == Access::kRead ? LOCK_SH : LOCK_EX;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd_, kind | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return Fail(reason);
      // The deadline is looked at only after a failed try, so a wait of 0 still tries once.
      if (std::chrono::steady_clock::now() >= deadline) {
        // Whole seconds only: 2500 ms reads as "2 s".
        reason = "another program held its lock for longer than " +
                 std::to_string(wait.count() / 1000) + " s";
        return false;
      }
      const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(kLockRetry).count())};
      nanosleep(&pause, nullptr);
    }
    return true;
  }

  void Unlock() override { flock(fd_, LOCK_UN); }

  bool ReadAll(std::string& content, std::string& reason) override {
    content.clear();
    char buffer[65536];
    // pread keeps its own offset, so each call starts at the file's first byte wherever the
    // descriptor stands.
    for (off_t offset = 0;;) {
      const ssize_t got = pread(fd_, buffer, sizeof buffer, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Fail(reason);
      if (got == 0) return true;
      content.append(buffer, static_cast<size_t>(got));
      offset += got;
    }
  }

  bool AppendAndFlush(const std::string& bytes, std::string& reason) override {
    // A write may take only part of the bytes; the next one goes on from `done`, and O_APPEND puts
    // it at the file's end.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(reason);
      if (n == 0) {
        reason = "nothing was written";
        return false;
      }
      done += static_cast<size_t>(n);
    }
    while (fsync(fd_) != 0) {
      if (errno != EINTR) return Fail(reason);
    }
    return true;
  }

  // `size` is the length from before the append; anything past it is lost.
  void CutBackTo(int64_t size) override {
    while (ftruncate(fd_, size) != 0 && errno == EINTR) {
    }
    // Flushed too, so that the cut does not stay in memory alone.
    fsync(fd_);
  }

 private:
  static bool Fail(std::string& reason) {
    reason = std::strerror(errno);
    return false;
  }

  int fd_;
  Access access_;
};

}  // namespace

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& fileName, Access access,
                                             std::string& error) {
  const int mode = access == Access::kRead ? O_RDONLY : O_RDWR | O_APPEND;
  const int fd = OpenRegularFile(
      fileName, [&] { return open(fileName.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); },
      error);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixLockedFile>(fd, access);
}

}  // namespace varnel
