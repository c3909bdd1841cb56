#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "os/image_source.h"

namespace varnel {

ImageSource::~ImageSource() {
  if (descriptor_ != -1) close(descriptor_);
}

ImageSource::OpenResult ImageSource::Open(const std::string& fileName) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked before any read.
  descriptor_ = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ == -1) {
    return errno == EISDIR ? OpenResult::kNotARegularFile : OpenResult::kCannotOpen;
  }
  struct stat status = {};
  if (fstat(descriptor_, &status) != 0) return OpenResult::kCannotOpen;
  if (!S_ISREG(status.st_mode)) return OpenResult::kNotARegularFile;
  const int flags = fcntl(descriptor_, F_GETFL);
  if (flags != -1) fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK);
  return OpenResult::kOpened;
}

int64_t ImageSource::Size() const {
  struct stat status = {};
  if (fstat(descriptor_, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

int64_t ImageSource::Read(uint8_t* out, int64_t count) {
  // One read(2) moves at most about 2 GiB on Linux; ask for no more than that at a time.
  const auto asked = static_cast<size_t>(std::min<int64_t>(count, int64_t{1} << 30));
  for (;;) {
    const ssize_t got = read(descriptor_, out, asked);
    if (got == -1 && errno == EINTR) continue;
    return static_cast<int64_t>(got);
  }
}

int64_t LargestImageToHold() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  const int64_t addressSpace =
      static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<size_t>::max() / 2, INT64_MAX));
  if (pages <= 0 || pageSize <= 0) return addressSpace;
  return std::min<int64_t>(static_cast<int64_t>(pages) * pageSize / 2, addressSpace);
}

}  // namespace varnel
