/*
 * Compares two file names by the file they lead to, and reads the start of a regular file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/job_log_file.h"

namespace varnel::job_log_file {

bool SameExistingFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  // Device and inode together identify a file, so links to it compare equal; a name that stat
  // fails on gives false.
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Opened without waiting for a FIFO's writer or taking a terminal; only a regular file is read.
std::optional<std::string> FirstBytes(const std::string& fileName, size_t count) {
  const int file = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file == -1) return std::nullopt;
  struct stat status;
  std::optional<std::string> bytes;
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.emplace(count, '\0');
    size_t got = 0;
    // A read may return less than asked, so it repeats until `count` bytes are there or the file
    // ends.
    while (got < count) {
      const ssize_t n = read(file, bytes->data() + got, count - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // Drops the unfilled zeros: 3 bytes read of 8 asked give a string of 3.
    bytes->resize(got);
  }
  close(file);
  return bytes;
}

}  // namespace varnel::job_log_file
