/*
 * Carries one job from its run to the reporter and the log. A line can reach the log by two ways,
 * at the normal end of RunRecordedJob or from LogJobEndedByFault when a fault strikes during the
 * run; both write it through AppendJobLine.
 */
#include "report/recorded_job.h"

#include <chrono>

#include "os/process_hygiene.h"
#include "printable_text.h"

namespace varnel {

namespace {

bool AppendJobLine(const JobLogEntry& log, LoadedImage& image, const JobRecord& record,
                   std::string& error) {
  // A copy, because the entry is const and its facts lack the image until now.
  JobLogFacts facts = log.facts;
  facts.image = &image;
  return log.file->AppendLine(JobLogLine(facts, record), error);
}

// A job that a fault in the link library ends takes the process with it: its line is written
// from the fault's last words, with what the job had come to so far.
struct JobInFlight {
  // These are references, so the struct must not outlive the call of RunRecordedJob that made it.
  FrontEnd& frontEnd;
  LoadedImage& image;
  const JobLogEntry& log;
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
  std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};

void LogJobEndedByFault(void* context, const std::string& fault) {
  const auto& job = *static_cast<JobInFlight*>(context);
  // Filled in here field by field, as RecordJob does not get to return its own record after a
  // fault.
  JobRecord record;
  record.report = job.frontEnd.LastJob;
  record.endedEarly = JobRecord::EarlyEnd{fault, "the job ended early: " + fault};
  record.linkLibraryFile = job.frontEnd.LinkModule.libraryFile;
  record.started = job.started;
  record.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - job.clock).count();
  // A failed append goes unreported here, with the process about to end.
  std::string ignored;
  AppendJobLine(job.log, job.image, record, ignored);
}

}  // namespace

RecordedJob RunRecordedJob(FrontEnd& frontEnd, JobView& view, LoadedImage& image,
                           JobReporter& reporter, const JobLogEntry& log,
                           const SerialOverlay* serial) {
  RecordedJob job;
  JobInFlight inFlight{frontEnd, image, log};
  // Registered only with a log file, since AppendJobLine dereferences log.file.
  if (log.file != nullptr) process::SetFaultLastWords(LogJobEndedByFault, &inFlight);
  job.record = RecordJob(frontEnd, view, image.image, serial);
  // Cleared as soon as the job is over: a later fault would otherwise log it a second time, or
  // reach inFlight after this function has returned. RecordJob catches what the job throws, so an
  // early end comes by here too.
  process::SetFaultLastWords(nullptr, nullptr);
  if (job.record.endedEarly) {
    reporter.TellEarlyEnd(*job.record.endedEarly);
  } else {
    reporter.TellOutcome(job.record.report, job.record.linkLibraryFile);
  }
  if (log.file == nullptr) return job;

  std::string error;
  if (!AppendJobLine(log, image, job.record, error)) {
    job.logWritten = false;
    reporter.TellLogProblem("cannot write the log " + PrintableText(log.fileName) + ": " +
                            PrintableText(error));
  }
  return job;
}

}  // namespace varnel
