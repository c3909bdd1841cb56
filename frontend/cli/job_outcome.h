#pragma once

#include <string>
#include <vector>

#include "job_report.h"

namespace varnel::cli {

enum ExitStatus : int {
  kProgrammedAndVerified = 0,
  kJobFailed = 1,
  kUsageOrFileError = 2,
  kNoAdapter = 3,
};

// 0 only when the program pass reported "Program OK!" and the verify pass then found every byte.
ExitStatus ExitStatusFor(const JobReport& report);

// Lines that explain a result beyond its status text: where the first difference lies, how much
// was never read back, why nothing was verified.
std::vector<std::string> OutcomeDetails(const JobReport& report);

}  // namespace varnel::cli
