#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel::gang {

// What one adapter's chip of a gang's set came to.
struct GangChipResult {
  std::string adapterId;
  int exitStatus = 1;  // what the job alone would have exited with
  // The log's word ("verify-false"); "ended-early" for a worker lost on the way, "not-started"
  // for one that could not be started or refused the image.
  std::string outcomeName;
  std::string shortText;  // "Verify false! 1"
  // The first difference and what went wrong, as the job alone prints them.
  std::vector<std::string> explanations;
  // Lines on the worker's output that are not of the protocol (a link library's message).
  std::vector<std::string> notes;
  std::optional<std::string> haltReason;  // the series cannot go on ("the log cannot be written")
  bool logged = false;                    // its log line was made (written, with a log)

  bool Passed() const { return exitStatus == 0; }
};

}  // namespace varnel::gang
