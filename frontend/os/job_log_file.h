#pragma once

#include <memory>
#include <optional>
#include <string>

#include "os/append_log.h"

// The checks a job log passes before anything is appended to it. The decision is portable
// (job_log_file.cpp); the file's identity and its first bytes are the platform's, in
// linux/job_log_file_linux.cpp and windows/job_log_file_windows.cpp.
namespace varnel {

// Opens `logFile` for appending as AppendLog::Open does, after refusing, with `error` set:
// - the image file itself (`imageFile`, when not empty), however either is spelt: a line would
//   be appended to the firmware, and with the two swapped the log would be programmed;
// - an existing file that is not a JSON Lines log: bytes that are not text, or a first line
//   that is not a JSON object.
// An empty or new file is a log to be.
std::unique_ptr<AppendLog> OpenJobLog(const std::string& logFile, const std::string& imageFile,
                                      std::string& error);

namespace job_log_file {

// Whether both names lead to one existing file (device and inode; the volume and file index).
bool SameExistingFile(const std::string& first, const std::string& second);

// Up to `count` bytes from the start of the file; none when it does not exist or is not a
// regular file (AppendLog::Open then has its say).
std::optional<std::string> FirstBytes(const std::string& fileName, size_t count);

}  // namespace job_log_file

}  // namespace varnel
