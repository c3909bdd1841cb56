#pragma once

#include <string>

// The lock that makes a job the only one on the adapter. One file per platform implements it:
// linux/adapter_job_lock_linux.cpp (flock on a lock file in the system's shared lock folder, which
// the package creates at boot, together with a name in the abstract socket namespace) and
// windows/adapter_job_lock_windows.cpp (a named mutex in the global namespace).
namespace varnel {

// Taken before the first step of a job and held until the last one is done, so that a second
// job, from this process, another one or another user's, finds the adapter busy and sends
// nothing, even between the steps, when the link library has the adapter closed. There is one
// lock per adapter (AdapterLockLocation), so jobs on two adapters run side by side. It never
// waits, and the system drops it with its process, so a crashed
// job leaves nothing behind. No file that another user controls can make it wait or refuse every
// job: where the lock file cannot be used, the lock is held without it and Note says so (on
// standard error too, once per process).
class AdapterJobLock {
 public:
  enum class State {
    kHeld,         // this job has the adapter
    kBusy,         // another job holds the lock
    kUnavailable,  // the lock could not be taken at all (see ErrorText)
  };

  // Tries once to take the lock named `location`: a file path on Linux, a mutex name on Windows.
  explicit AdapterJobLock(const std::string& location = DefaultLocation());
  ~AdapterJobLock();
  AdapterJobLock(const AdapterJobLock&) = delete;
  AdapterJobLock& operator=(const AdapterJobLock&) = delete;

  // The first adapter's lock, also the one of a link library that cannot name its adapters:
  // /run/lock/varnel-adapter.lock (or /tmp/... where /run/lock is missing) on Linux;
  // Global\VarnelAdapterJob on Windows.
  static std::string DefaultLocation();

  State state() const { return state_; }
  const std::string& location() const { return location_; }
  // Why the lock is unavailable, in the system's words; empty otherwise.
  const std::string& ErrorText() const { return errorText_; }
  // Why a held lock is held without its file; empty otherwise.
  const std::string& Note() const { return note_; }
  // What another job holds when the lock is busy, as the user is told it: the location itself,
  // or on Linux the system-wide name that stands in for a lock file that cannot be used.
  const std::string& BusyHolder() const { return busyHolder_; }

 private:
  std::string location_;
  State state_ = State::kUnavailable;
  std::string errorText_;
  std::string note_;
  std::string busyHolder_;
  void* handle_ = nullptr;  // the platform's own (a mutex handle, or the descriptors held)
};

// The lock of the adapter with that ID, named after the first adapter's lock: e.g.
// /run/lock/varnel-adapter-1-1.2.lock, Global\VarnelAdapterJob-1-1.2. An empty ID names the first
// adapter's lock itself.
std::string AdapterLockLocation(const std::string& firstAdapterLocation,
                                const std::string& adapterId);

}  // namespace varnel
