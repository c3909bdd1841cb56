#include "cli/console_job.h"

#include "job/outcome_texts.h"
#include "os/process_hygiene.h"

namespace varnel::cli {

void PassOnPendingStopSignal(FrontEnd& frontEnd) {
  if (const int signal = process::PendingStopSignal(); signal != 0 && !frontEnd.StopRequested()) {
    frontEnd.RequestStop(signal);
  }
}

void StoppableConsoleView::PumpMessages() {
  ConsoleView::PumpMessages();
  PassOnPendingStopSignal(frontEnd_);
}

void ConsoleJobReporter::TellEarlyEnd(const JobRecord::EarlyEnd& end) {
  view_.ClearProgress();
  std::fprintf(errorOut_, "varnel-cli: %s\n", end.reason.c_str());
}

void ConsoleJobReporter::TellOutcome(const JobReport& report, const std::string& linkLibraryFile) {
  view_.ClearProgress();
  for (const std::string& line : OutcomeDetails(report)) std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  for (const std::string& line : OutcomeProblems(report, linkLibraryFile)) {
    std::fprintf(errorOut_, "varnel-cli: %s\n", line.c_str());
  }
  std::fflush(errorOut_);
}

void ConsoleJobReporter::TellLogProblem(const std::string& problem) {
  std::fprintf(errorOut_, "varnel-cli: %s\n", problem.c_str());
  std::fflush(errorOut_);
}

}  // namespace varnel::cli
