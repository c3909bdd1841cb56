#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/job_report.h"

// The words for what a job came to, in one table that every front end takes them from: the
// window's last label and its error display, varnel-cli's lines and the log's outcome member. So
// the window and varnel-cli can never tell one job differently.
namespace varnel {

struct OutcomeText {
  using ProblemLines = std::vector<std::string> (*)(const JobReport& report,
                                                    const std::string& printableLibraryFile);

  JobReport::Outcome outcome;
  const char* name;       // the log's word, e.g. "verify-false"
  const char* shortText;  // the window's last label, e.g. "Program fail!"
  // What went wrong and where (which step, which packet, no adapter, ...); none for a success.
  ProblemLines problems;
};

// A job that an error ended between its steps (raised by the link library or the gauge) has no
// outcome of its own; these are its words.
inline constexpr const char* kEndedEarlyName = "ended-early";
inline constexpr const char* kEndedEarlyShortText = "Job ended early!";

// The table's row of an outcome.
const OutcomeText& TextOf(JobReport::Outcome outcome);

// The short text of the job's outcome; "Verify false! " is followed by the count, as the verify
// pass shows it.
std::string OutcomeShortText(const JobReport& report);

// "Verify false! 3": the verify pass's last label, with the count of differing bytes.
std::string VerifyFalseText(int64_t mismatchCount);

// Lines that explain a verify result beyond its status text: where the first difference lies,
// what was never sent or never read back, why nothing was verified.
std::vector<std::string> OutcomeDetails(const JobReport& report);

// Lines that say what went wrong and where; empty for a success. linkLibraryFile names the
// library in the lines about it.
std::vector<std::string> OutcomeProblems(const JobReport& report,
                                         const std::string& linkLibraryFile);

// "image packet 3 of 10", "the program header", ...: how the lines name a packet.
std::string PacketName(const PacketPlace& place);

}  // namespace varnel
