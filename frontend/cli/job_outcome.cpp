/*
 * Turns a finished JobReport into the program's exit status and into lines that explain its verify
 * result.
 */
#include "job_outcome.h"

#include <cstdio>

namespace varnel::cli {

ExitStatus ExitStatusFor(const JobReport& report) {
  if (report.linkOpenings == 0) return kNoAdapter;
  const bool programmed = report.program == JobReport::ProgramResult::kOk;
  // A mismatch count of 0 proves nothing unless verify ran. An empty image that programs without
  // error is therefore kJobFailed, and the last line of OutcomeDetails says why.
  const bool verified = report.verify.ran && report.verify.mismatchCount == 0;
  return programmed && verified ? kProgrammedAndVerified : kJobFailed;
}

std::vector<std::string> OutcomeDetails(const JobReport& report) {
  std::vector<std::string> lines;
  char text[160];
  if (const auto& first = report.verify.firstMismatch) {
    // The address is padded to six hex digits, so 100 prints as 0x000064; larger addresses simply
    // grow wider.
    std::snprintf(text, sizeof text,
                  "First difference at address 0x%06llX: sent %02X, read back %02X",
                  static_cast<unsigned long long>(first->address), first->sent, first->readBack);
    lines.emplace_back(text);
  }
  if (report.verify.bytesNotReadBack > 0) {
    std::snprintf(text, sizeof text, "Read-back stopped early: %lld image bytes were not read back",
                  static_cast<long long>(report.verify.bytesNotReadBack));
    lines.emplace_back(text);
  }
  if (report.program == JobReport::ProgramResult::kOk && !report.verify.ran) {
    lines.emplace_back("Nothing was verified: the image is empty");
  }
  return lines;
}

}  // namespace varnel::cli
