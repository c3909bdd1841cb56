/*
 * Ties one log file to one job at a time: OpenForJob opens it, EntryForJob numbers the job and
 * points its entry at the open file, and CloseAfterJob ends that pointer's life.
 */
#include "gui/window_job_log.h"

#include <utility>

#include "os/host_facts.h"
#include "os/job_log_file.h"
#include "report/job_inputs.h"
#include "varnel_error.h"

namespace varnel {

WindowJobLog::WindowJobLog(std::string fileName, std::function<void()> pumpMessages)
    : fileName_(std::move(fileName)), host_(HostName()), pumpMessages_(std::move(pumpMessages)) {}

std::optional<std::string> WindowJobLog::StartProblem() {
  std::string error;
  // The opened log is tested for null and let go at once, so open_ is untouched.
  if (OpenJobLog(fileName_, std::string(), error)) return std::nullopt;
  return LogOpenProblem(fileName_, error) + "; no job runs until it can be opened";
}

void WindowJobLog::OpenForJob(const std::string& imageFile) {
  std::string error;
  open_ = OpenJobLog(fileName_, imageFile, error);
  if (!open_) {
    throw VarnelError(LogOpenProblem(fileName_, error) + "; nothing was sent");
  }
  open_->WhileWaitingForLock(pumpMessages_);
}

JobLogEntry WindowJobLog::EntryForJob(const std::string& imageFile) {
  JobLogEntry entry;
  entry.file = open_.get();
  entry.fileName = fileName_;
  entry.facts.host = host_;
  entry.facts.tool = "varnel " VARNEL_VERSION;
  entry.facts.imageFile = imageFile;
  // Counts the calls, the first giving 1, so call this once per job.
  entry.facts.chip = ++jobs_;
  return entry;
}

}  // namespace varnel
