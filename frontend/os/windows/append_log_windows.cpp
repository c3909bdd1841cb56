#include <windows.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "os/append_log.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/system_error_text_windows.h"

namespace varnel {

namespace {

std::string SystemErrorText(const char* what) {
  return std::string(what) + ": " + varnel::SystemErrorText(GetLastError());
}

class WindowsAppendLog : public AppendLog {
 public:
  WindowsAppendLog(HANDLE file, std::string fileName)
      : file_(file), fileName_(std::move(fileName)) {}
  ~WindowsAppendLog() override { CloseHandle(file_); }

  bool AppendLine(const std::string& line, std::string& error) override {
    // The whole file range is locked: it is the one lock all writers of this log agree on.
    OVERLAPPED whole{};
    if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      error = SystemErrorText("cannot lock it");
      return false;
    }
    const bool written = AppendUnderLock(line, error);
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    return written;
  }

 private:
  // Under the lock the file is ours: its size now is where this line begins. A line that cannot
  // be written whole and flushed is cut off again, so that no half line is left for the next
  // record, of this bench or another, to be glued to.
  bool AppendUnderLock(const std::string& line, std::string& error) {
    LARGE_INTEGER sizeBefore{};
    if (!GetFileSizeEx(file_, &sizeBefore)) {
      error = SystemErrorText("cannot tell its size");
      return false;
    }
    const std::string record = EndsInLineEnd(sizeBefore) ? line : "\n" + line;
    if (WriteAll(record, error) && Flush(error)) return true;
    CutBackTo(sizeBefore);
    return false;
  }

  // False only when the file is known to end inside a line (another writer stopped in the middle
  // of one, say by a power cut): the next record then starts on a line of its own.
  bool EndsInLineEnd(LARGE_INTEGER size) const {
    if (size.QuadPart == 0) return true;
    OVERLAPPED at{};
    const ULONGLONG lastByte = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(lastByte);
    at.OffsetHigh = static_cast<DWORD>(lastByte >> 32);
    char last = '\n';
    DWORD n = 0;
    if (!ReadFile(file_, &last, 1, &n, &at) || n != 1) return true;
    return last == '\n';
  }

  bool WriteAll(const std::string& record, std::string& error) {
    for (size_t done = 0; done < record.size();) {
      DWORD n = 0;
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(record.size() - done, INT_MAX));
      if (!WriteFile(file_, record.data() + done, ask, &n, nullptr) || n == 0) {
        error = SystemErrorText("cannot write to it");
        return false;
      }
      done += n;
    }
    return true;
  }

  bool Flush(std::string& error) {
    if (FlushFileBuffers(file_)) return true;
    error = SystemErrorText("cannot flush it to disk");
    return false;
  }

  // The log's own handle may only append, which cannot shorten the file: a handle with write
  // access is opened for the cut alone. Where that fails too, the next record still starts on a
  // line of its own.
  void CutBackTo(LARGE_INTEGER size) const {
    const HANDLE writable = CreateFileW(WideFileName(fileName_).c_str(), FILE_WRITE_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable == INVALID_HANDLE_VALUE) return;
    if (SetFilePointerEx(writable, size, nullptr, FILE_BEGIN)) SetEndOfFile(writable);
    CloseHandle(writable);
  }

  HANDLE file_;
  std::string fileName_;
};

}  // namespace

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& fileName, std::string& error) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file, whoever
  // else appended meanwhile. LockFileEx needs read or write data access: read it is.
  const HANDLE file = CreateFileW(
      WideFileName(fileName).c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText("cannot open it");
    return nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<WindowsAppendLog>(file, fileName);
}

}  // namespace varnel
