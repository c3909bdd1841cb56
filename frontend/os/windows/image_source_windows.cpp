#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "os/image_source.h"
#include "os/windows/code_page_windows.h"
#include "os/windows/memory_limit_windows.h"

namespace varnel {

ImageSource::~ImageSource() {
  if (descriptor_ != -1) _close(descriptor_);
}

// A folder cannot be opened here at all, and a device ("CON", "NUL", a named pipe) opens with a
// type other than a disk file: both are refused before any read. The name is opened in UTF-16,
// exactly as it was given.
ImageSource::OpenResult ImageSource::Open(const std::string& fileName) {
  const std::wstring name = WideFileName(fileName);
  if (name.empty()) return OpenResult::kCannotOpen;
  struct _stat64 before = {};
  if (_wstat64(name.c_str(), &before) == 0 && (before.st_mode & _S_IFDIR) != 0) {
    return OpenResult::kNotARegularFile;
  }
  descriptor_ = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor_ == -1) return OpenResult::kCannotOpen;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  if (GetFileType(handle) != FILE_TYPE_DISK) return OpenResult::kNotARegularFile;
  return OpenResult::kOpened;
}

int64_t ImageSource::Size() const {
  struct _stat64 status = {};
  if (_fstat64(descriptor_, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

int64_t ImageSource::Read(uint8_t* out, int64_t count) {
  const auto asked = static_cast<unsigned>(std::min<int64_t>(count, int64_t{1} << 30));
  return static_cast<int64_t>(_read(descriptor_, out, asked));
}

int64_t HalfOfMemory(const MEMORYSTATUSEX& memory) {
  return static_cast<int64_t>(std::min<uint64_t>(memory.ullTotalPhys, memory.ullTotalVirtual) / 2);
}

int64_t LargestImageToHold() {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  // Without the system's figures, half of what a pointer can address is all that is known.
  if (!GlobalMemoryStatusEx(&memory)) {
    return static_cast<int64_t>(
        std::min<uint64_t>(std::numeric_limits<size_t>::max() / 2, INT64_MAX));
  }
  return HalfOfMemory(memory);
}

}  // namespace varnel
