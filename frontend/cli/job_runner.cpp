/*
 * Runs one job and keeps its errors as data: whatever the job throws becomes a JobRun with a
 * reason and a status, which the console functions then print.
 */
#include "cli/job_runner.h"

#include <exception>
#include <new>

#include "job/job.h"
#include "job/outcome_texts.h"
#include "os/process_hygiene.h"

namespace varnel::cli {

void StoppableConsoleView::PumpMessages() {
  ConsoleView::PumpMessages();
  // The pump runs many times during a job, so StopRequested keeps the same pending signal from
  // being requested again.
  if (const int signal = process::PendingStopSignal(); signal != 0 && !frontEnd_.StopRequested()) {
    frontEnd_.RequestStop(signal);
  }
}

JobRun RunJobRecordingErrors(FrontEnd& frontEnd, JobView& view, ByteStream& image) {
  JobRun run;
  try {
    RunJobOnImage(frontEnd, view, image);
  } catch (const std::exception& error) {
    run.endedEarlyReason = std::string("the job ended early: ") + error.what();
    run.endedEarly = kJobFailed;
  } catch (...) {
    run.endedEarlyReason = "the job ended early on an error of the link library";
    run.endedEarly = kJobFailed;
  }
  // Taken after the handlers, so a job that ended early still hands over what LastJob holds.
  run.report = frontEnd.LastJob;
  return run;
}

JobRun RunJobOnLoadedImage(FrontEnd& frontEnd, StoppableConsoleView& view, ByteStream& image,
                           std::FILE* errorOut) {
  JobRun run = RunJobRecordingErrors(frontEnd, view, image);
  // Clears the bar first, so that the error line does not land on it.
  view.ClearProgress();
  if (run.endedEarly) std::fprintf(errorOut, "varnel-cli: %s\n", run.endedEarlyReason.c_str());
  return run;
}

ExitStatus PrintOutcome(const JobRun& run, const std::string& linkLibraryFile, std::FILE* out,
                        std::FILE* errorOut) {
  // RunJobOnLoadedImage has already printed the reason.
  if (run.endedEarly) return *run.endedEarly;
  for (const std::string& line : OutcomeDetails(run.report))
    std::fprintf(out, "%s\n", line.c_str());
  // Flushed before the problem lines, so the order holds when both streams go to the same place.
  std::fflush(out);
  for (const std::string& line : OutcomeProblems(run.report, linkLibraryFile)) {
    std::fprintf(errorOut, "varnel-cli: %s\n", line.c_str());
  }
  std::fflush(errorOut);
  return ExitStatusFor(run.report);
}

}  // namespace varnel::cli
