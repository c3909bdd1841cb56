/*
 * Gives an append-only log its file operations on a Win32 handle. Open creates or opens the file,
 * refuses what is not a disk file, and hands the handle to a WindowsAppendLogFile wrapped in a
 * LineAppendLog. Locking never waits here: a lock held elsewhere is reported as such, apart from
 * real failures.
 */
#include <windows.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "os/append_log_file.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel {

namespace {

class WindowsAppendLogFile : public AppendLogFile {
 public:
  WindowsAppendLogFile(HANDLE file, std::string fileName)
      : file_(file), fileName_(std::move(fileName)) {}
  ~WindowsAppendLogFile() override { CloseHandle(file_); }

  LockTry TryLock(std::string& reason) override {
    // The zeroed OVERLAPPED starts the range at offset 0 and the two MAXDWORDs stretch it past any
    // real end, so bytes appended later are covered too.
    OVERLAPPED whole{};
    if (LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole)) {
      return LockTry::kTaken;
    }
    if (GetLastError() == ERROR_LOCK_VIOLATION) return LockTry::kHeldElsewhere;
    Fail(reason);
    return LockTry::kFailed;
  }

  void Unlock() override {
    OVERLAPPED whole{};
    // Must name the same range that TryLock locked; Windows does not release part of a lock.
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
  }

  bool Size(int64_t& size, std::string& reason) override {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file_, &length)) return Fail(reason);
    size = length.QuadPart;
    return true;
  }

  // False both for a failed read and for an offset at or past the end.
  bool ReadByteAt(int64_t offset, char& byte) override {
    OVERLAPPED at{};
    // The offset travels in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<ULONGLONG>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(offset) >> 32);
    DWORD n = 0;
    return ReadFile(file_, &byte, 1, &n, &at) && n == 1;
  }

  // May write less than `count`, as one call asks for at most INT_MAX bytes; the result says how
  // far it got, and 0 comes with a reason.
  size_t WriteSome(const char* bytes, size_t count, std::string& reason) override {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(count, INT_MAX));
    if (!WriteFile(file_, bytes, ask, &n, nullptr)) {
      Fail(reason);
      return 0;
    }
    if (n == 0) reason = "nothing was written";
    return n;
  }

  bool Flush(std::string& reason) override { return FlushFileBuffers(file_) || Fail(reason); }

  // The log's own handle may only append, which cannot shorten the file: a handle with write
  // access is opened for the cut alone.
  void CutBackTo(int64_t size) override {
    const HANDLE writable = CreateFileW(WideFileName(fileName_).c_str(), FILE_WRITE_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // The cut is best effort: a failure here or below leaves the file as it was and is not
    // reported.
    if (writable == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER end{};
    end.QuadPart = size;
    if (SetFilePointerEx(writable, end, nullptr, FILE_BEGIN)) SetEndOfFile(writable);
    CloseHandle(writable);
  }

 private:
  // Call it directly after the failing system call, before another one replaces the thread's last
  // error. It returns false so that it can end an `||` chain.
  static bool Fail(std::string& reason) {
    reason = SystemErrorText(GetLastError());
    return false;
  }

  HANDLE file_;
  // Kept for CutBackTo, which opens the file a second time by name.
  std::string fileName_;
};

}  // namespace

void PauseBeforeLockRetry(std::chrono::milliseconds interval) {
  Sleep(static_cast<DWORD>(interval.count()));
}

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file, whoever
  // else appended meanwhile. LockFileEx needs read or write data access: read it is.
  const HANDLE file = CreateFileW(
      WideFileName(fileName).c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText(GetLastError());
    return nullptr;
  }
  // A name such as "NUL" opens well but is a device. No object owns the handle yet, so it is
  // closed by hand.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<LineAppendLog>(std::make_unique<WindowsAppendLogFile>(file, fileName));
}

}  // namespace varnel
