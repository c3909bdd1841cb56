#include "report/recorded_job.h"

#include "printable_text.h"

namespace varnel {

RecordedJob RunRecordedJob(FrontEnd& frontEnd, JobView& view, LoadedImage& image,
                           JobReporter& reporter, const JobLogEntry& log) {
  RecordedJob job;
  job.record = RecordJob(frontEnd, view, image.image);
  if (job.record.endedEarly) {
    reporter.TellEarlyEnd(*job.record.endedEarly);
  } else {
    reporter.TellOutcome(job.record.report, job.record.linkLibraryFile);
  }
  if (log.file == nullptr) return job;

  JobLogFacts facts = log.facts;
  facts.image = &image;
  std::string error;
  if (!log.file->AppendLine(JobLogLine(facts, job.record), error)) {
    job.logWritten = false;
    reporter.TellLogProblem("cannot write the log " + PrintableText(log.fileName) + ": " +
                            PrintableText(error));
  }
  return job;
}

}  // namespace varnel
