#pragma once

#include <optional>
#include <string>

#include "job/job_report.h"
#include "report/job_outcome.h"

namespace varnel {

// What one job on an image came to: the record, or, when an error ended the job early (an error
// raised by the link library or the gauge), the exit status and the line already printed.
struct JobRun {
  JobReport report;
  std::optional<ExitStatus> endedEarly;
  std::string endedEarlyReason;  // the error that ended it, as printed
};

}  // namespace varnel
