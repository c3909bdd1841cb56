/*
 * Reads, appends to and shortens an existing file under a lock on its whole range. Open checks
 * that the name leads to a disk file and passes the handle to a WindowsLockedFile, which closes it
 * when destroyed. The access chosen at Open decides both the handle's rights and the kind of lock.
 * The methods do not take the lock themselves: the caller brackets its reads and writes with Lock
 * and Unlock.
 */
#include <windows.h>

#include <algorithm>
#include <climits>

#include "os/locked_file.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel {

namespace {

// Polled rather than queued, so that the wait has a bound.
constexpr DWORD kLockRetryMilliseconds = 1;

class WindowsLockedFile : public LockedFile {
 public:
  WindowsLockedFile(HANDLE file, Access access) : file_(file), access_(access) {}
  ~WindowsLockedFile() override { CloseHandle(file_); }

  bool Lock(std::chrono::milliseconds wait, std::string& reason) override {
    const DWORD kind =
        LOCKFILE_FAIL_IMMEDIATELY | (access_ == Access::kRead ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
    const DWORD started = GetTickCount();
    for (;;) {
      OVERLAPPED whole{};
      // Tried before the clock is looked at, so even a wait of 0 gets one attempt.
      if (LockFileEx(file_, kind, 0, MAXDWORD, MAXDWORD, &whole)) return true;
      const DWORD error = GetLastError();
      // These two codes count as the range being held elsewhere and lead to another try; any other
      // error ends the wait at once.
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        reason = SystemErrorText(error);
        return false;
      }
      // Unsigned subtraction stays right across the tick count's wrap.
      if (GetTickCount() - started >= static_cast<DWORD>(wait.count())) {
        reason = "another program held its lock for longer than " +
                 std::to_string(wait.count() / 1000) + " s";
        return false;
      }
      Sleep(kLockRetryMilliseconds);
    }
  }

  void Unlock() override {
    OVERLAPPED whole{};
    // The range has to equal the one Lock took.
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
  }

  // Replaces `content`; after a failure it holds the part read so far.
  bool ReadAll(std::string& content, std::string& reason) override {
    content.clear();
    char buffer[65536];
    for (ULONGLONG offset = 0;;) {
      // Each read states its own offset, so it does not depend on the file pointer, which
      // CutBackTo moves.
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!ReadFile(file_, buffer, sizeof buffer, &got, &at)) {
        const DWORD error = GetLastError();
        // With an OVERLAPPED offset, reading at the end fails with this code rather than
        // succeeding with 0 bytes; both count as the end.
        if (error == ERROR_HANDLE_EOF) return true;
        reason = SystemErrorText(error);
        return false;
      }
      if (got == 0) return true;
      content.append(buffer, got);
      offset += got;
    }
  }

  // The exclusive lock keeps every other writer out, so the end found here stays the end.
  bool AppendAndFlush(const std::string& bytes, std::string& reason) override {
    LARGE_INTEGER end{};
    if (!GetFileSizeEx(file_, &end)) return Fail(reason);
    // A write may take only part of the bytes, so the offset is the old end plus what is done:
    // with an end of 100 and 40 written, the next write starts at 140. A failure midway leaves
    // those 40 in the file.
    for (size_t done = 0; done < bytes.size();) {
      OVERLAPPED at{};
      const ULONGLONG offset = static_cast<ULONGLONG>(end.QuadPart) + done;
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, INT_MAX));
      DWORD n = 0;
      if (!WriteFile(file_, bytes.data() + done, ask, &n, &at)) return Fail(reason);
      if (n == 0) {
        reason = "nothing was written";
        return false;
      }
      done += n;
    }
    // Success is reported only once the system has flushed the bytes to the disk.
    return FlushFileBuffers(file_) || Fail(reason);
  }

  // Needs a handle opened for writing. Nothing is reported when the cut fails, so the caller
  // cannot rely on the new size.
  void CutBackTo(int64_t size) override {
    LARGE_INTEGER end{};
    end.QuadPart = size;
    if (SetFilePointerEx(file_, end, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
    FlushFileBuffers(file_);
  }

 private:
  static bool Fail(std::string& reason) {
    // Reads the thread's last error, so no other system call may come between the failure and
    // this.
    reason = SystemErrorText(GetLastError());
    return false;
  }

  HANDLE file_;
  Access access_;
};

}  // namespace

// Never creates the file: a missing one gives nullptr and the system's text in `error`.
std::unique_ptr<LockedFile> LockedFile::Open(const std::string& fileName, Access access,
                                             std::string& error) {
  // The name goes to the system exactly in UTF-16; one that is not UTF-8 opens nothing.
  const DWORD rights = access == Access::kRead ? FILE_READ_DATA | SYNCHRONIZE
                                               : FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE;
  const HANDLE file =
      CreateFileW(WideFileName(fileName).c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText(GetLastError(), fileName);
    return nullptr;
  }
  // Devices and pipes have no fixed content to lock, measure or cut, so they are turned away.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<WindowsLockedFile>(file, access);
}

}  // namespace varnel
