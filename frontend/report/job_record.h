#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "image/byte_stream.h"
#include "job/front_end.h"
#include "job/job_report.h"
#include "job/job_view.h"
#include "job/serial_overlay.h"
#include "report/job_outcome.h"

namespace varnel {

// The record of one job on an image, whoever ran it (a console, a gang's worker, the window):
// what the job came to, or the error that ended it early, with when it started, how long it took
// and the link library it used.
struct JobRecord {
  // An error raised by the link library, the gauge or the adapter lock that ended the job.
  struct EarlyEnd {
    std::string error;   // the error's own text, for an error display
    std::string reason;  // "the job ended early: ...", as the console's line and the log tell it
  };

  JobReport report;
  std::optional<EarlyEnd> endedEarly;
  std::string linkLibraryFile;
  std::chrono::system_clock::time_point started;
  double seconds = 0;

  // kJobFailed for a job that ended early, else what its outcome comes to.
  ExitStatus exitStatus() const;
  // The log's word for it ("verify-false", "ended-early") and the window's last word.
  std::string outcomeName() const;
  std::string shortText() const;
};

// Runs the job on the image (positioned at its start; it is left there for the next job) and
// records it. An error that ends the job early is recorded, not raised.
// With a serial overlay (null: none) the chip gets the image with the overlay laid over it.
JobRecord RecordJob(FrontEnd& frontEnd, JobView& view, ByteStream& image,
                    const SerialOverlay* serial = nullptr);

}  // namespace varnel
