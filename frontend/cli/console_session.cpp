#include "cli/console_session.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "cli/adapter_gate.h"
#include "cli/console_job.h"
#include "cli/image_watch.h"
#include "cli/operator_input.h"
#include "cli/series.h"
#include "cli/session_inputs.h"
#include "job/front_end.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "os/system_text.h"
#include "os/terminal.h"
#include "report/job_inputs.h"
#include "report/recorded_job.h"

namespace varnel::cli {

namespace {

// Runs jobs on the one loaded image, prints what each came to and appends it to the log.
class ConsoleJobs {
 public:
  struct Result {
    ExitStatus exitStatus = kJobFailed;
    int stopSignal = 0;
    bool logWritten = true;
  };

  ConsoleJobs(const CommandLine& commandLine, JobInputs& inputs, const std::string& tool)
      : inputs_(inputs),
        frontEnd_(commandLine.linkLibraryFile),
        view_(frontEnd_, stdout, IsTerminal(stderr) ? stderr : nullptr),
        reporter_(view_, stdout, stderr) {
    frontEnd_.AdapterId = commandLine.adapterId;
    frontEnd_.CreateStreams();
    log_.file = inputs.log.get();
    log_.fileName = commandLine.logFile;
    log_.facts.host = HostName();
    log_.facts.tool = tool;
    log_.facts.imageFile = commandLine.imageFile;
  }

  Result Run(std::optional<int> chip) {
    log_.facts.chip = chip;
    const RecordedJob job = RunRecordedJob(frontEnd_, view_, inputs_.image, reporter_, log_);
    const JobRecord& record = job.record;
    Result result;
    result.exitStatus = record.exitStatus();
    result.logWritten = job.logWritten;
    if (!record.endedEarly && record.report.outcome() == JobReport::Outcome::kInterrupted &&
        record.report.interruptedBySignal > 0) {
      result.stopSignal = record.report.interruptedBySignal;
    }
    // A stop signal that cut the wait for the log's lock short ends the program as the signal does.
    if (!job.logWritten && result.stopSignal == 0) result.stopSignal = process::PendingStopSignal();
    return result;
  }

 private:
  JobInputs& inputs_;
  FrontEnd frontEnd_;
  StoppableConsoleView view_;
  ConsoleJobReporter reporter_;
  JobLogEntry log_;
};

class ConsoleSeries : public SeriesSteps {
 public:
  ConsoleSeries(ConsoleJobs& jobs, ImageWatch watch, const CommandLine& commandLine)
      : jobs_(jobs), watch_(std::move(watch)), commandLine_(commandLine) {}

  RoundResult ProgramRound(int chip) override {
    Say("Chip " + std::to_string(chip) + ":");
    const ConsoleJobs::Result job = jobs_.Run(chip);
    RoundResult result;
    result.passed = job.exitStatus == kProgrammedAndVerified;
    result.stopSignal = job.stopSignal;
    if (!job.logWritten) result.haltReason = "the log cannot be written";
    return result;
  }
  OperatorChoice AskForRound(int chip) override {
    return OperatorInput(input_, stdout, !IsTerminal(stdin)).AskForChip(chip);
  }
  std::optional<std::string> ImageChange() override { return watch_.Change(); }
  void Say(const std::string& line) override {
    std::printf("%s\n", ShowableText(stdout, line).c_str());
    std::fflush(stdout);
  }
  int PendingStopSignal() override { return process::PendingStopSignal(); }
  bool AdaptersLetRoundStart(int /*chip*/) override {
    return ExpectedAdaptersAttached(commandLine_.linkLibraryFile, commandLine_.expectedAdapters,
                                    stderr);
  }

 private:
  ConsoleJobs& jobs_;
  ImageWatch watch_;
  const CommandLine& commandLine_;
  ConsoleInputLines input_;
};

}  // namespace

int RunConsoleSession(const CommandLine& commandLine, const std::string& tool) {
  std::optional<JobInputs> inputs = OpenSessionInputs(commandLine);
  if (!inputs) return kUsageOrFileError;
  const LoadedImage& image = inputs->image;

  ConsoleJobs jobs(commandLine, *inputs, tool);
  if (!commandLine.series) {
    if (!ExpectedAdaptersAttached(commandLine.linkLibraryFile, commandLine.expectedAdapters,
                                  stderr)) {
      return kNoAdapter;
    }
    const ConsoleJobs::Result result = jobs.Run(std::nullopt);
    if (result.logWritten) return result.exitStatus;
    return result.stopSignal != 0 ? process::SignalExitStatus(result.stopSignal)
                                  : kUsageOrFileError;
  }
  ConsoleSeries series(jobs, ImageWatch(commandLine.imageFile, image.fileSize, image.fileSha256),
                       commandLine);
  return RunSeries(series).exitStatus;
}

}  // namespace varnel::cli
