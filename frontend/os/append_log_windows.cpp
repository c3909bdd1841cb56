#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "os/append_log.h"

namespace varnel {

namespace {

std::string SystemErrorText(const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%s (Windows error %lu)", what, GetLastError());
  return text;
}

class WindowsAppendLog : public AppendLog {
 public:
  explicit WindowsAppendLog(HANDLE file) : file_(file) {}
  ~WindowsAppendLog() override { CloseHandle(file_); }

  bool AppendLine(const std::string& line, std::string& error) override {
    // The whole file range is locked: it is the one lock all writers of this log agree on.
    OVERLAPPED whole{};
    if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      error = SystemErrorText("cannot lock it");
      return false;
    }
    bool written = true;
    for (size_t done = 0; written && done < line.size();) {
      DWORD n = 0;
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(line.size() - done, INT_MAX));
      written = WriteFile(file_, line.data() + done, ask, &n, nullptr) && n > 0;
      if (!written) error = SystemErrorText("cannot write to it");
      done += n;
    }
    if (written && !FlushFileBuffers(file_)) {
      error = SystemErrorText("cannot flush it to disk");
      written = false;
    }
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    return written;
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file, whoever
  // else appended meanwhile. LockFileEx needs read or write data access: read it is.
  const HANDLE file = CreateFileA(fileName.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText("cannot open it");
    return nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<WindowsAppendLog>(file);
}

}  // namespace varnel
