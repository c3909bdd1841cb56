/*
 * Prepares the image and the log once, then runs either a single job or a series on them.
 * ConsoleJobs does one job per call and reduces it to an exit status, a stop signal and whether
 * the log was written. ConsoleSeries hands those results to RunSeries, which drives the rounds
 * through the SeriesSteps calls. The prepared run has to outlive both objects, since they work on
 * its image and log without owning them.
 */
#include "cli/console_run.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/image_watch.h"
#include "cli/job_runner.h"
#include "cli/operator_input.h"
#include "cli/run_preparation.h"
#include "cli/series.h"
#include "job/front_end.h"
#include "os/append_log.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "os/system_text.h"
#include "os/terminal.h"
#include "printable_text.h"
#include "report/job_log_line.h"
#include "report/loaded_image.h"

namespace varnel::cli {

namespace {

// Runs jobs on the one loaded image, prints what each came to and appends it to the log.
class ConsoleJobs {
 public:
  // Starts as a failed job, so a status that was not set can't pass for a success. logWritten
  // starts true because a run without a log has nothing that could fail.
  struct Result {
    ExitStatus exitStatus = kJobFailed;
    int stopSignal = 0;
    bool logWritten = true;
  };

  ConsoleJobs(const CommandLine& commandLine, LoadedImage& image, AppendLog* log,
              const std::string& tool)
      : commandLine_(commandLine),
        image_(image),
        log_(log),
        tool_(tool),
        host_(HostName()),
        frontEnd_(commandLine.linkLibraryFile),
        view_(frontEnd_, stdout, IsTerminal(stderr) ? stderr : nullptr) {
    frontEnd_.AdapterId = commandLine.adapterId;
    frontEnd_.CreateStreams();
  }

  Result Run(std::optional<int> chip) {
    // Two clocks on purpose: the system clock gives the time of day for the log, the steady one
    // the duration, which stays right if the system time is set during the job.
    const auto started = std::chrono::system_clock::now();
    const auto clock = std::chrono::steady_clock::now();
    const JobRun run = RunJobOnLoadedImage(frontEnd_, view_, image_.image, stderr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count();
    Result result;
    result.exitStatus = PrintOutcome(run, frontEnd_.LinkModule.libraryFile, stdout, stderr);
    // The signal is taken only from a job that came to a report and was interrupted; in all other
    // cases stopSignal stays 0, meaning no signal.
    if (!run.endedEarly && run.report.outcome() == JobReport::Outcome::kInterrupted &&
        run.report.interruptedBySignal > 0) {
      result.stopSignal = run.report.interruptedBySignal;
    }
    if (log_ != nullptr) {
      JobLogFacts facts;
      facts.started = started;
      facts.seconds = seconds;
      facts.host = host_;
      facts.tool = tool_;
      facts.imageFile = commandLine_.imageFile;
      facts.format = image_.format;
      facts.image = &image_;
      facts.chip = chip;
      facts.linkLibraryFile = frontEnd_.LinkModule.libraryFile;
      std::string error;
      // A failed append leaves the job's exit status as it is and is told apart by logWritten, so
      // the caller decides what follows.
      if (!log_->AppendLine(JobLogLine(facts, run, result.exitStatus), error)) {
        std::fprintf(stderr, "varnel-cli: cannot write the log %s: %s\n",
                     PrintableText(commandLine_.logFile).c_str(), PrintableText(error).c_str());
        std::fflush(stderr);
        result.logWritten = false;
      }
    }
    return result;
  }

 private:
  const CommandLine& commandLine_;
  LoadedImage& image_;
  AppendLog* log_;
  std::string tool_;
  std::string host_;
  // Must stay declared before view_, which is given a reference to it: members are initialized in
  // the order of their declaration.
  FrontEnd frontEnd_;
  StoppableConsoleView view_;
};

class ConsoleSeries : public SeriesSteps {
 public:
  ConsoleSeries(ConsoleJobs& jobs, ImageWatch watch) : jobs_(jobs), watch_(std::move(watch)) {}

  ChipResult ProgramChip(int chip) override {
    Say("Chip " + std::to_string(chip) + ":");
    const ConsoleJobs::Result job = jobs_.Run(chip);
    ChipResult result;
    result.passed = job.exitStatus == kProgrammedAndVerified;
    result.stopSignal = job.stopSignal;
    // A chip can pass and still halt the series: `passed` keeps the job's own result, while the
    // reason tells that no further chip may be logged.
    if (!job.logWritten) result.haltReason = "the log cannot be written";
    return result;
  }
  OperatorChoice AskForChip(int chip) override {
    return OperatorInput(input_, stdout, !IsTerminal(stdin)).AskForChip(chip);
  }
  std::optional<std::string> ImageChange() override { return watch_.Change(); }
  void Say(const std::string& line) override {
    std::printf("%s\n", ShowableText(stdout, line).c_str());
    std::fflush(stdout);
  }
  int PendingStopSignal() override { return process::PendingStopSignal(); }

 private:
  ConsoleJobs& jobs_;
  ImageWatch watch_;
  ConsoleInputLines input_;
};

}  // namespace

int RunFromConsole(const CommandLine& commandLine, const std::string& tool) {
  std::optional<PreparedRun> prepared = PrepareRun(commandLine);
  if (!prepared) return kUsageOrFileError;
  LoadedImage& image = prepared->image;

  ConsoleJobs jobs(commandLine, image, prepared->log.get(), tool);
  if (!commandLine.series) {
    const ConsoleJobs::Result result = jobs.Run(std::nullopt);
    // An unwritten log line outweighs the job's result: even a verified chip then ends with
    // kUsageOrFileError.
    return result.logWritten ? result.exitStatus : kUsageOrFileError;
  }
  // The watch gets the size and SHA-256 of the file as it was loaded, so a later change is
  // measured against what is being programmed.
  ConsoleSeries series(jobs, ImageWatch(commandLine.imageFile, image.fileSize, image.fileSha256));
  return RunSeries(series).exitStatus;
}

}  // namespace varnel::cli
