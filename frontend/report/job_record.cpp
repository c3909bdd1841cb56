/*
 * Runs one job and brings both ways it can end, a return or an exception, into a single JobRecord.
 * The report is read from frontEnd.LastJob once the run is over, and the accessors let an early
 * end take precedence over the outcome in that report.
 */
#include "report/job_record.h"

#include <exception>

#include "job/job.h"
#include "job/outcome_texts.h"

namespace varnel {

ExitStatus JobRecord::exitStatus() const {
  return endedEarly ? kJobFailed : ExitStatusFor(report);
}

std::string JobRecord::outcomeName() const {
  return endedEarly ? kEndedEarlyName : TextOf(report.outcome()).name;
}

std::string JobRecord::shortText() const {
  return endedEarly ? kEndedEarlyShortText : OutcomeShortText(report);
}

JobRecord RecordJob(FrontEnd& frontEnd, JobView& view, ByteStream& image,
                    const SerialOverlay* serial) {
  JobRecord record;
  record.started = std::chrono::system_clock::now();
  // The duration is taken from the steady clock, since the system clock may be set while the job
  // runs.
  const auto clock = std::chrono::steady_clock::now();
  try {
    RunJob(frontEnd, view, image, serial);
  } catch (const std::exception& error) {
    record.endedEarly =
        JobRecord::EarlyEnd{error.what(), std::string("the job ended early: ") + error.what()};
  } catch (...) {
    // An exception of an unknown type offers no text, so both fields get the same fixed sentence.
    const std::string reason = "the job ended early on an error of the link library";
    record.endedEarly = JobRecord::EarlyEnd{reason, reason};
  }
  record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count();
  record.report = frontEnd.LastJob;
  record.linkLibraryFile = frontEnd.LinkModule.libraryFile;
  return record;
}

}  // namespace varnel
