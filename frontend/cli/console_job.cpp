#include "cli/console_job.h"

#include <string>
#include <vector>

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
  SayLastWord(kEndedEarlyShortText);
  std::fprintf(errorOut_, "varnel-cli: %s\n", end.reason.c_str());
  std::fflush(errorOut_);
}

void ConsoleJobReporter::TellOutcome(const JobReport& report, const std::string& linkLibraryFile) {
  view_.ClearProgress();
  const std::vector<std::string> details = OutcomeDetails(report);
  for (const std::string& line : details) std::fprintf(out_, "%s\n", line.c_str());
  const std::string lastWord = OutcomeShortText(report);
  // A step's own text (the verify pass's success after a failed program pass) is not what the job
  // came to: the outcome's text closes the output, unless the last line already says it.
  if (!report.Succeeded() && (!details.empty() || view_.LastLabel() != lastWord)) {
    SayLastWord(lastWord);
  }
  std::fflush(out_);
  for (const std::string& line : OutcomeProblems(report, linkLibraryFile)) {
    std::fprintf(errorOut_, "varnel-cli: %s\n", line.c_str());
  }
  std::fflush(errorOut_);
}

void ConsoleJobReporter::SayLastWord(const std::string& text) {
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void ConsoleJobReporter::TellLogProblem(const std::string& problem) {
  std::fprintf(errorOut_, "varnel-cli: %s\n", problem.c_str());
  std::fflush(errorOut_);
}

}  // namespace varnel::cli
