// GoogleTest's one use of std::mutex and std::condition_variable, the Notification that starts
// its test threads, rebuilt on a Win32 event: the Windows builds use the compiler's win32 thread
// model, whose C++ runtime has neither. Given to every compile of the Windows test builds with
// -include, before GoogleTest's own headers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
