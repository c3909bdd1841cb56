#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace varnel {

// Opens `fileName` through `openFile` (a descriptor, or -1 with errno set) only if it is a regular
// file: refused before the open, since opening a device can have effects of its own and a FIFO
// would wait for its other end, and checked again on what was opened, since the name may have
// been replaced meanwhile. `openFile` opens without blocking; the descriptor blocks again after.
// -1 with `error` set when it is not a regular file or cannot be opened.
template <typename OpenFile>
int OpenRegularFile(const std::string& fileName, OpenFile openFile, std::string& error) {
  struct stat status {};
  if (stat(fileName.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return -1;
  }
  const int fd = openFile();
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = "not a regular file";
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace varnel
