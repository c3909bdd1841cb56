#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <set>
#include <string>

#include "os/adapter_job_lock.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel {

namespace {

// A mutex is owned per thread and a second wait of its owner succeeds at once: within this
// process the locks held are therefore also kept here.
std::set<std::string>& HeldInThisProcess() {
  static std::set<std::string> held;
  return held;
}

}  // namespace

// In the global namespace, so that jobs in other sessions (another user logged in at the same
// PC, a remote desktop) see it too; creating a mutex there needs no privilege.
std::string AdapterJobLock::DefaultLocation() {
  return "Global\\VarnelAdapterJob";
}

AdapterJobLock::AdapterJobLock(const std::string& location)
    : location_(location), busyHolder_(location) {
  if (HeldInThisProcess().count(location_) != 0) {
    state_ = State::kBusy;
    return;
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, location_.c_str());
  if (mutex == nullptr) {
    const DWORD error = GetLastError();
    // The mutex exists, made by a job of another user (or an elevated one) whose default
    // security keeps us out: that job holds it.
    if (error == ERROR_ACCESS_DENIED) {
      state_ = State::kBusy;
    } else {
      errorText_ = SystemErrorText(error);
    }
    return;
  }
  // An abandoned mutex (its job's process ended without releasing it) is ours now, as it should
  // be.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    handle_ = mutex;
    state_ = State::kHeld;
    HeldInThisProcess().insert(location_);
    return;
  }
  const DWORD error = GetLastError();
  CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) {
    state_ = State::kBusy;
  } else {
    errorText_ = SystemErrorText(error);
  }
}

AdapterJobLock::~AdapterJobLock() {
  if (state_ != State::kHeld) return;
  ReleaseMutex(static_cast<HANDLE>(handle_));
  CloseHandle(static_cast<HANDLE>(handle_));
  HeldInThisProcess().erase(location_);
}

}  // namespace varnel
