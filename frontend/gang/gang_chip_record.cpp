#include "gang/gang_chip_record.h"

#include "job/outcome_texts.h"

namespace varnel::gang {

JobRecord LostChipRecord(const LostChip& chip) {
  JobRecord record;
  record.report.adapterId = chip.adapterId;
  record.started = chip.started;
  record.seconds = chip.seconds;
  const std::string notStarted = TextOf(JobReport::Outcome::kNotStarted).name;
  if (chip.outcomeName == notStarted) {
    record.report.MarkNotStarted(chip.reason);
  } else if (chip.stopSignal != 0) {
    record.report.interruptedBySignal = chip.stopSignal;
    // Unknown how far it got: "interrupted" rather than a "not-run" that may be untrue.
    if (chip.beganProgramming) record.report.program = JobReport::ProgramResult::kInterrupted;
  } else {
    record.endedEarly = JobRecord::EarlyEnd{chip.reason, chip.reason};
  }
  return record;
}

}  // namespace varnel::gang
