#pragma once

#include <string>

#include "image/byte_stream.h"
#include "job/front_end.h"
#include "job/job_report.h"
#include "job/job_view.h"
#include "os/append_log.h"
#include "report/job_log_line.h"
#include "report/job_record.h"
#include "report/loaded_image.h"

namespace varnel {

// How a program tells what a job came to: lines on a console, the gang protocol, the window's
// label and error display. After every job exactly one of TellEarlyEnd and TellOutcome is called,
// then TellLogProblem when its log line could not be written.
class JobReporter {
 public:
  virtual ~JobReporter() = default;
  virtual void TellEarlyEnd(const JobRecord::EarlyEnd& end) = 0;
  virtual void TellOutcome(const JobReport& report, const std::string& linkLibraryFile) = 0;
  // "cannot write the log x.jsonl: ...".
  virtual void TellLogProblem(const std::string& problem) = 0;
};

// The log a job's line goes to, and what the line tells beside the job's record.
struct JobLogEntry {
  AppendLog* file = nullptr;  // null: the job is not logged
  std::string fileName;       // as it was given
  JobLogFacts facts;          // all but the image, which the job names
};

struct RecordedJob {
  JobRecord record;
  bool logWritten = true;  // also true when the job is not logged
};

// Runs the job on the loaded image (RecordJob), with the chip's serial overlay when it has one
// (its number is in log.facts.serial), tells what it came to and appends its line to the log.
RecordedJob RunRecordedJob(FrontEnd& frontEnd, JobView& view, LoadedImage& image,
                           JobReporter& reporter, const JobLogEntry& log,
                           const SerialOverlay* serial = nullptr);

}  // namespace varnel
