#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "os/append_log_file.h"
#include "os/linux/regular_file_linux.h"

namespace varnel {

namespace {

class PosixAppendLogFile : public AppendLogFile {
 public:
  PosixAppendLogFile(int fd, bool readable) : fd_(fd), readable_(readable) {}
  ~PosixAppendLogFile() override { close(fd_); }

  LockTry TryLock(std::string& reason) override {
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return LockTry::kHeldElsewhere;
      if (errno != EINTR) {
        Fail(reason);
        return LockTry::kFailed;
      }
    }
    return LockTry::kTaken;
  }

  void Unlock() override { flock(fd_, LOCK_UN); }

  bool Size(int64_t& size, std::string& reason) override {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return Fail(reason);
    size = status.st_size;
    return true;
  }

  bool ReadByteAt(int64_t offset, char& byte) override {
    if (!readable_) return false;
    ssize_t got;
    while ((got = pread(fd_, &byte, 1, offset)) < 0 && errno == EINTR) {
    }
    return got == 1;
  }

  size_t WriteSome(const char* bytes, size_t count, std::string& reason) override {
    for (;;) {
      const ssize_t n = write(fd_, bytes, count);
      if (n > 0) return static_cast<size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      Fail(reason);
      return 0;
    }
  }

  bool Flush(std::string& reason) override {
    while (fsync(fd_) != 0) {
      if (errno != EINTR) return Fail(reason);
    }
    return true;
  }

  void CutBackTo(int64_t size) override {
    while (ftruncate(fd_, size) != 0 && errno == EINTR) {
    }
  }

 private:
  static bool Fail(std::string& reason) {
    reason = std::strerror(errno);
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

void PauseBeforeLockRetry(std::chrono::milliseconds interval) {
  timespec pause{};
  pause.tv_sec = static_cast<time_t>(interval.count() / 1000);
  pause.tv_nsec = static_cast<long>(interval.count() % 1000) * 1000000L;
  // A signal cuts the pause short, which only brings the next look sooner.
  nanosleep(&pause, nullptr);
}

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  bool readable = false;
  const int fd = OpenRegularFile(
      fileName, [&] { return OpenForAppending(fileName, readable); }, error);
  if (fd < 0) return nullptr;
  return std::make_unique<LineAppendLog>(std::make_unique<PosixAppendLogFile>(fd, readable));
}

}  // namespace varnel
