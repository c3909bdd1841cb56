#include "job_runner.h"

#include <exception>
#include <new>

#include "image_file.h"
#include "job.h"
#include "process_hygiene.h"
#include "varnel_error.h"

namespace varnel::cli {

void StoppableConsoleView::PumpMessages() {
  ConsoleView::PumpMessages();
  if (const int signal = process::PendingStopSignal(); signal != 0 && !frontEnd_.StopRequested()) {
    frontEnd_.RequestStop(signal);
  }
}

std::optional<ByteStream> LoadImageForJob(const std::string& fileName, std::FILE* errorOut) {
  try {
    return LoadImageFile(fileName);
  } catch (const VarnelError& error) {
    std::fprintf(errorOut, "varnel-cli: %s\n", error.what());
    return std::nullopt;
  }
}

JobRun RunJobOnLoadedImage(FrontEnd& frontEnd, StoppableConsoleView& view, ByteStream& image,
                           std::FILE* errorOut) {
  JobRun run;
  try {
    RunJobOnImage(frontEnd, view, image);
  } catch (const std::exception& error) {
    view.ClearProgress();
    std::fprintf(errorOut, "varnel-cli: the job ended early: %s\n", error.what());
    run.endedEarly = kJobFailed;
  } catch (...) {
    view.ClearProgress();
    std::fprintf(errorOut, "varnel-cli: the job ended early on an error of the link library\n");
    run.endedEarly = kJobFailed;
  }
  view.ClearProgress();
  run.report = frontEnd.LastJob;
  return run;
}

ExitStatus PrintOutcome(const JobRun& run, const std::string& linkLibraryFile, std::FILE* out,
                        std::FILE* errorOut) {
  if (run.endedEarly) return *run.endedEarly;
  for (const std::string& line : OutcomeDetails(run.report))
    std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
  for (const std::string& line : OutcomeProblems(run.report, linkLibraryFile)) {
    std::fprintf(errorOut, "varnel-cli: %s\n", line.c_str());
  }
  std::fflush(errorOut);
  return ExitStatusFor(run.report);
}

}  // namespace varnel::cli
