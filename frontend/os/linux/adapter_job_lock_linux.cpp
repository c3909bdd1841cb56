#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "os/adapter_job_lock.h"

namespace varnel {

namespace {

constexpr const char* kLockFileName = "varnel-adapter.lock";

// What each of the two locks came to.
enum class Outcome { kHeld, kBusy, kUnusable };

struct HeldLocks {
  int file = -1;
  int name = -1;
};

int FailWith(int descriptor, int error) {
  close(descriptor);
  errno = error;
  return -1;
}

// Opens the shared lock file of every user without ever waiting and only as what it should be.
// It lives in a world-writable sticky folder where anyone may plant something in its place: a
// symbolic link is never followed, O_NONBLOCK keeps a FIFO from blocking the open, and anything
// but a regular file is given up (EINVAL). An existing file of another user is opened without
// O_CREAT (the kernel's protected_regular refuses O_CREAT on it). Reading is enough for flock.
int OpenLockFile(const char* path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    struct stat status {};
    if (lstat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
      errno = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
      return -1;
    }
    int descriptor = open(path, kFlags);
    if (descriptor >= 0) {
      if (fstat(descriptor, &status) != 0) return FailWith(descriptor, errno);
      if (!S_ISREG(status.st_mode)) return FailWith(descriptor, EINVAL);
      return descriptor;
    }
    if (errno != ENOENT) return -1;
    descriptor = open(path, kFlags | O_CREAT | O_EXCL, 0644);
    if (descriptor >= 0) {
      // Whatever the umask, every user must be able to open it.
      fchmod(descriptor, 0644);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
    // Another job created it in between: open theirs.
  }
}

Outcome LockFile(const std::string& location, int& descriptor, std::string& errorText) {
  descriptor = OpenLockFile(location.c_str());
  if (descriptor < 0) {
    errorText = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return Outcome::kUnusable;
  }
  int result;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Outcome::kHeld;
  const int error = errno;
  close(descriptor);
  descriptor = -1;
  if (error == EWOULDBLOCK) return Outcome::kBusy;
  errorText = std::strerror(error);
  return Outcome::kUnusable;
}

// The same lock without a file: a name in the abstract socket namespace, which exists only while
// a process has it bound and which no file, owner or mode can take away. Every job takes it too,
// so that a job whose lock file cannot be used (a planted file, a folder it cannot write) is
// still kept apart from every other job, whichever lock those could have.
std::string AbstractLockName(const std::string& location) {
  // FNV-1a of the location: a name that fits the address whatever the location's length.
  uint64_t hash = 14695981039346656037u;
  for (const char c : location) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char name[40];
  std::snprintf(name, sizeof name, "varnel-adapter-job-%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

Outcome LockName(const std::string& location, int& descriptor) {
  const std::string name = AbstractLockName(location);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return Outcome::kUnusable;
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
    return Outcome::kHeld;
  }
  const int error = errno;
  close(descriptor);
  descriptor = -1;
  return error == EADDRINUSE ? Outcome::kBusy : Outcome::kUnusable;
}

// One line on standard error, once per process and location: a series would otherwise repeat it
// for every chip.
void SayOnce(const std::string& location, const std::string& note) {
  static std::mutex guard;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(guard);
  if (!said.insert(location).second) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string AdapterJobLock::DefaultLocation() {
  struct stat folder {};
  const bool haveRunLock = stat("/run/lock", &folder) == 0 && S_ISDIR(folder.st_mode);
  return std::string(haveRunLock ? "/run/lock/" : "/tmp/") + kLockFileName;
}

AdapterJobLock::AdapterJobLock(const std::string& location) : location_(location) {
  HeldLocks held;
  std::string fileError;
  const Outcome file = LockFile(location_, held.file, fileError);
  const Outcome name = file == Outcome::kBusy ? Outcome::kBusy : LockName(location_, held.name);
  if (file == Outcome::kBusy || name == Outcome::kBusy) {
    if (held.file >= 0) close(held.file);
    if (held.name >= 0) close(held.name);
    state_ = State::kBusy;
    // The file is free but its system-wide name is bound: by a job whose lock file could not be
    // used, or by any local program that took the name. The file is not what is held then.
    busyHolder_ = file == Outcome::kBusy ? location_
                                         : "the system-wide lock name @" +
                                               AbstractLockName(location_) + " of " + location_;
    return;
  }
  if (file == Outcome::kUnusable && name == Outcome::kUnusable) {
    errorText_ = fileError;
    return;
  }
  if (file == Outcome::kUnusable) {
    note_ = "the adapter lock file " + location_ + " cannot be used (" + fileError +
            "); jobs are kept apart by a lock without a file instead";
    SayOnce(location_, note_);
  }
  handle_ = new HeldLocks(held);
  state_ = State::kHeld;
}

// The file stays: removing it would let a job that opened it just before lock a file nobody else
// can find any more.
AdapterJobLock::~AdapterJobLock() {
  if (state_ != State::kHeld) return;
  const auto* held = static_cast<HeldLocks*>(handle_);
  if (held->file >= 0) close(held->file);
  if (held->name >= 0) close(held->name);
  delete held;
}

}  // namespace varnel
