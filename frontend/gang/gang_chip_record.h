#pragma once

#include <chrono>
#include <string>

#include "report/job_record.h"

// The record of a chip whose worker gave none (it could not be started, refused the image, was
// killed or went silent): the gang writes its log line from it, so that every adapter of a set
// has exactly one line.
namespace varnel::gang {

struct LostChip {
  std::string adapterId;
  std::string outcomeName;  // as the chip's result line says it: "not-started", "interrupted", ...
  std::string reason;       // why, for "not-started" and "ended-early"
  int stopSignal = 0;       // for "interrupted"
  bool beganProgramming = false;  // a step of the job was heard: the chip may be partly programmed
  std::chrono::system_clock::time_point started;
  double seconds = 0;
};

JobRecord LostChipRecord(const LostChip& chip);

}  // namespace varnel::gang
