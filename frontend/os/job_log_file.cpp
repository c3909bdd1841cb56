#include "os/job_log_file.h"

namespace varnel {

namespace {

// Enough of the file to see its first line: a log line is a few hundred bytes.
constexpr size_t kLookedAtBytes = 64 * 1024;

bool IsTextByte(unsigned char byte) {
  return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r';
}

// Why the start of an existing file is not that of a JSON Lines log; empty when it is.
std::string NotALogReason(const std::string& start) {
  for (const char byte : start) {
    if (!IsTextByte(static_cast<unsigned char>(byte))) return "it holds bytes that are not text";
  }
  // Only its opening brace: a first line cut by a power failure, which the next writer ended
  // with a line end of its own, is still the log's.
  const std::string::size_type begin = start.find_first_not_of(" \t");
  const bool object = begin != std::string::npos && start[begin] == '{';
  return object ? std::string() : "its first line is not a JSON object";
}

}  // namespace

std::unique_ptr<AppendLog> OpenJobLog(const std::string& logFile, const std::string& imageFile,
                                      std::string& error) {
  if (!imageFile.empty() && job_log_file::SameExistingFile(logFile, imageFile)) {
    error = "it is the image file; a log line would change the image";
    return nullptr;
  }
  const std::optional<std::string> start = job_log_file::FirstBytes(logFile, kLookedAtBytes);
  if (start && !start->empty()) {
    const std::string reason = NotALogReason(*start);
    if (!reason.empty()) {
      error = "it is not a JSON Lines log (" + reason + "); nothing is appended to it";
      return nullptr;
    }
  }
  return AppendLog::Open(logFile, error);
}

}  // namespace varnel
