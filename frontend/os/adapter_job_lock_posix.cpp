#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "os/adapter_job_lock.h"

namespace varnel {

namespace {

constexpr const char* kLockFileName = "varnel-adapter.lock";

// Opens the shared lock file of every user. It lives in a world-writable sticky folder, so it is
// never followed through a symbolic link, and an existing file of another user is opened without
// O_CREAT (the kernel's protected_regular refuses O_CREAT on it). Reading is enough for flock.
int OpenLockFile(const char* path) {
  for (;;) {
    int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    descriptor = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
      // Whatever the umask, every user must be able to open it.
      fchmod(descriptor, 0644);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
    // Another job created it in between: open theirs.
  }
}

int DescriptorOf(void* handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1;
}

}  // namespace

std::string AdapterJobLock::DefaultLocation() {
  struct stat folder {};
  const bool haveRunLock = stat("/run/lock", &folder) == 0 && S_ISDIR(folder.st_mode);
  return std::string(haveRunLock ? "/run/lock/" : "/tmp/") + kLockFileName;
}

AdapterJobLock::AdapterJobLock(const std::string& location) : location_(location) {
  const int descriptor = OpenLockFile(location_.c_str());
  if (descriptor < 0) {
    error_text_ = std::strerror(errno);
    return;
  }
  int result;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    close(descriptor);
    if (error == EWOULDBLOCK) {
      state_ = State::kBusy;
    } else {
      error_text_ = std::strerror(error);
    }
    return;
  }
  handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor) + 1);
  state_ = State::kHeld;
}

// The file stays: removing it would let a job that opened it just before lock a file nobody else
// can find any more.
AdapterJobLock::~AdapterJobLock() {
  if (state_ == State::kHeld) close(DescriptorOf(handle_));
}

}  // namespace varnel
