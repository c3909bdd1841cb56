#include "gui/window_job_log.h"

#include <utility>

#include "os/host_facts.h"
#include "os/job_log_file.h"
#include "printable_text.h"
#include "report/job_outcome.h"
#include "varnel_error.h"

namespace varnel {

WindowJobLog::WindowJobLog(std::string fileName)
    : fileName_(std::move(fileName)), host_(HostName()) {}

std::optional<std::string> WindowJobLog::StartProblem() {
  std::string error;
  if (OpenJobLog(fileName_, std::string(), error)) return std::nullopt;
  return "cannot open the log " + PrintableText(fileName_) + ": " + PrintableText(error) +
         "; no job runs until it can be opened";
}

void WindowJobLog::OpenForJob(const std::string& imageFile) {
  std::string error;
  open_ = OpenJobLog(fileName_, imageFile, error);
  if (!open_) {
    throw VarnelError("cannot open the log " + PrintableText(fileName_) + ": " +
                      PrintableText(error) + "; nothing was sent");
  }
}

std::optional<std::string> WindowJobLog::Append(JobLogFacts facts, const JobRun& run) {
  facts.host = host_;
  facts.tool = "varnel " VARNEL_VERSION;
  facts.chip = ++jobs_;
  const int exitStatus = run.endedEarly ? *run.endedEarly : ExitStatusFor(run.report);
  std::string error;
  const bool written = open_->AppendLine(JobLogLine(facts, run, exitStatus), error);
  open_.reset();
  if (written) return std::nullopt;
  return "cannot write the log " + PrintableText(fileName_) + ": " + PrintableText(error);
}

}  // namespace varnel
