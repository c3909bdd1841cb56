#pragma once

#include "job/job_report.h"

namespace varnel {

// varnel-cli's exit status; --help and the README list the same.
enum ExitStatus : int {
  kProgrammedAndVerified = 0,
  kJobFailed = 1,  // program, verify or another step of the job failed
  kUsageOrFileError = 2,
  kNoAdapter = 3,  // also a link library that cannot be loaded, an adapter that refused its reset
  kAdapterBusy = 4,
  kAdapterNotAccessible = 5,
  kInterruptedBySighup = 129,
  kInterruptedBySigint = 130,
  kInterruptedBySigterm = 143,
};

// 0 only for a job that JobReport::Succeeded(); the lines that go with the others are the
// outcome's problems and details (job/outcome_texts.h).
ExitStatus ExitStatusFor(const JobReport& report);

}  // namespace varnel
