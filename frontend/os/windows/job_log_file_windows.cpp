/*
 * Tells whether two names lead to one file and reads a file's first bytes. Both go through
 * OpenExisting, which creates nothing and shares reading, writing and deletion, so that programs
 * already using the file are not in the way.
 */
#include <windows.h>

#include "os/job_log_file.h"
#include "os/windows/code_page_windows.h"

namespace varnel::job_log_file {

namespace {

// Opened for no access at all where only the identity is wanted: a file another program holds
// open still tells who it is.
HANDLE OpenExisting(const std::string& fileName, DWORD access) {
  const std::wstring name = WideFileName(fileName);
  if (name.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool SameExistingFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  for (auto [name, information] : {std::pair{&first, &a}, std::pair{&second, &b}}) {
    const HANDLE file = OpenExisting(*name, 0);
    // A file that cannot be opened matches nothing, not even itself under the same name.
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, information) != FALSE;
    CloseHandle(file);
    if (!known) return false;
  }
  // The index is unique only within a volume, hence the serial number too; two hard links to one
  // file compare equal.
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// None when the file cannot be opened or is no disk file; an empty file gives an empty string
// instead.
std::optional<std::string> FirstBytes(const std::string& fileName, size_t count) {
  const HANDLE file = OpenExisting(fileName, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> bytes;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    bytes.emplace(count, '\0');
    size_t got = 0;
    DWORD n = 0;
    // A read may return less than asked, so it repeats until `count` bytes, the end or an error;
    // what was read until then is kept.
    while (got < count &&
           ReadFile(file, bytes->data() + got, static_cast<DWORD>(count - got), &n, nullptr) &&
           n > 0) {
      got += n;
    }
    bytes->resize(got);
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace varnel::job_log_file
