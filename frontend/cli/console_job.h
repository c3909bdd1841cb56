#pragma once

#include <cstdio>
#include <string>

#include "cli/console_view.h"
#include "job/front_end.h"
#include "report/recorded_job.h"

// The console's side of one varnel-cli job: its view, and the lines that tell what it came to.
namespace varnel::cli {

// Hands a stop signal that arrived (Ctrl-C) to the job, once, so that it stops at its next
// packet. For the message pump of every view of varnel-cli.
void PassOnPendingStopSignal(FrontEnd& frontEnd);

// The console view whose message pump also passes a pending stop signal on to the job.
class StoppableConsoleView : public ConsoleView {
 public:
  StoppableConsoleView(FrontEnd& frontEnd, std::FILE* statusOut, std::FILE* progressTerminal)
      : ConsoleView(statusOut, progressTerminal), frontEnd_(frontEnd) {}
  void PumpMessages() override;

 private:
  FrontEnd& frontEnd_;
};

// Takes the view's bar off the terminal, then prints the detail lines on out and the problem
// lines ("varnel-cli: ...") on errorOut. The output of a job that did not succeed ends with the
// short text of its outcome, the same as the window's last label and a gang's result line, so
// that its last line never reads as a success.
class ConsoleJobReporter : public JobReporter {
 public:
  ConsoleJobReporter(StoppableConsoleView& view, std::FILE* out, std::FILE* errorOut)
      : view_(view), out_(out), errorOut_(errorOut) {}

  void TellEarlyEnd(const JobRecord::EarlyEnd& end) override;
  void TellOutcome(const JobReport& report, const std::string& linkLibraryFile) override;
  void TellLogProblem(const std::string& problem) override;

 private:
  void SayLastWord(const std::string& text);

  StoppableConsoleView& view_;
  std::FILE* out_;
  std::FILE* errorOut_;
};

}  // namespace varnel::cli
