#pragma once

#include <cstdio>
#include <string>

#include "cli/console_view.h"
#include "image/byte_stream.h"
#include "job/front_end.h"
#include "job/job_report.h"
#include "report/job_run.h"

// The pieces of one varnel-cli job, kept apart so that a run of many jobs can load its image once
// and reuse each piece: load the image, run the job on it, print what it came to.
namespace varnel::cli {

// The console view whose message pump also hands a pending stop signal to the job, so that
// the job stops at its next packet.
class StoppableConsoleView : public ConsoleView {
 public:
  StoppableConsoleView(FrontEnd& frontEnd, std::FILE* statusOut, std::FILE* progressTerminal)
      : ConsoleView(statusOut, progressTerminal), frontEnd_(frontEnd) {}
  void PumpMessages() override;

 private:
  FrontEnd& frontEnd_;
};

// Runs the job on a loaded image (positioned at its start; it is left there for the next job).
// An error that ends the job early is recorded in the JobRun, not printed.
JobRun RunJobRecordingErrors(FrontEnd& frontEnd, JobView& view, ByteStream& image);

// The same on a console: the error that ended the job early is printed on errorOut. The progress
// bar is off the terminal when it returns.
JobRun RunJobOnLoadedImage(FrontEnd& frontEnd, StoppableConsoleView& view, ByteStream& image,
                           std::FILE* errorOut);

// Prints the detail lines on out and the problem lines ("varnel-cli: ...") on errorOut, and
// gives the exit status.
ExitStatus PrintOutcome(const JobRun& run, const std::string& linkLibraryFile, std::FILE* out,
                        std::FILE* errorOut);

}  // namespace varnel::cli
