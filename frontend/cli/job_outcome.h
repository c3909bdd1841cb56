#pragma once

#include <string>
#include <vector>

#include "job/job_report.h"

namespace varnel::cli {

// varnel-cli's exit status; --help and the README list the same.
enum ExitStatus : int {
  kProgrammedAndVerified = 0,
  kJobFailed = 1,  // program, verify or another step of the job failed
  kUsageOrFileError = 2,
  kNoAdapter = 3,  // also a link library that cannot be loaded
  kAdapterBusy = 4,
  kAdapterNotAccessible = 5,
  kInterruptedBySighup = 129,
  kInterruptedBySigint = 130,
  kInterruptedBySigterm = 143,
};

// 0 only for JobReport::Outcome::kSuccess.
ExitStatus ExitStatusFor(const JobReport& report);

// Lines for standard output that explain a verify result beyond its status text: where the
// first difference lies, what was never sent or never read back, why nothing was verified.
std::vector<std::string> OutcomeDetails(const JobReport& report);

// Lines for standard error, each saying what went wrong and where (which step, which packet, no
// adapter, library not loadable with the loader's reason, adapter busy or not accessible,
// interrupted). Empty for a success. linkLibraryFile names the library in the lines about it.
std::vector<std::string> OutcomeProblems(const JobReport& report,
                                         const std::string& linkLibraryFile);

// "image packet 3 of 10", "the program header", ...: how the lines name a packet.
std::string PacketName(const PacketPlace& place);

}  // namespace varnel::cli
