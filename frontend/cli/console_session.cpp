#include "cli/console_session.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "cli/adapter_gate.h"
#include "cli/console_job.h"
#include "cli/operator_input.h"
#include "cli/series.h"
#include "cli/session_inputs.h"
#include "job/front_end.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "os/signal_exit_status.h"
#include "os/system_text.h"
#include "os/terminal.h"
#include "report/image_watch.h"
#include "report/job_inputs.h"
#include "report/recorded_job.h"
#include "report/serial_numbers.h"

namespace varnel::cli {

namespace {

void SayProblem(const std::string& problem) {
  std::fprintf(stderr, "varnel-cli: %s\n", problem.c_str());
  std::fflush(stderr);
}

// What a serial store's reservation is recorded with when the job takes the first adapter: which
// one it is, the job finds out only as it opens the link.
constexpr const char* kFirstAdapter = "first";

// Runs jobs on the one loaded image, prints what each came to and appends it to the log; with a
// serial store, each job's chip gets the next number.
class ConsoleJobs {
 public:
  struct Result {
    ExitStatus exitStatus = kJobFailed;
    int stopSignal = 0;
    // Why no further chip may be programmed ("the log cannot be written"); the line that says
    // what went wrong is printed.
    std::optional<std::string> haltReason;
    bool nothingSent = false;  // no number could be reserved: the job did not run
  };

  ConsoleJobs(const CommandLine& commandLine, JobInputs& inputs, const std::string& tool,
              SerialNumbers* serials)
      : inputs_(inputs),
        serials_(serials),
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
    Result result;
    std::optional<ChipSerial> serial;
    if (serials_ != nullptr) {
      serial = ReserveNumber();
      if (!serial) {
        result.exitStatus = kUsageOrFileError;
        result.haltReason = "no serial number could be reserved";
        result.nothingSent = true;
        return result;
      }
    }
    log_.facts.serial = serial ? std::optional<uint64_t>(serial->number) : std::nullopt;
    const RecordedJob job = RunRecordedJob(frontEnd_, view_, inputs_.image, reporter_, log_,
                                           serial ? &serial->overlay : nullptr);
    const JobRecord& record = job.record;
    result.exitStatus = record.exitStatus();
    if (!job.logWritten) result.haltReason = "the log cannot be written";
    if (serial) {
      if (const auto problem = serials_->RecordEnd(serial->number, result.exitStatus == 0)) {
        SayProblem(*problem);
        result.haltReason = "the serial store cannot be written";
      }
    }
    if (!record.endedEarly && record.report.outcome() == JobReport::Outcome::kInterrupted &&
        record.report.interruptedBySignal > 0) {
      result.stopSignal = record.report.interruptedBySignal;
    }
    // A stop signal that cut the wait for the log's lock short ends the program as the signal does.
    if (!job.logWritten && result.stopSignal == 0) result.stopSignal = process::PendingStopSignal();
    return result;
  }

 private:
  // The number for the next chip, on disk before its first packet; nothing, with the store's
  // refusal printed, when there is none.
  std::optional<ChipSerial> ReserveNumber() {
    const std::string adapter = frontEnd_.AdapterId.empty() ? kFirstAdapter : frontEnd_.AdapterId;
    auto reserved = serials_->Reserve({adapter}, inputs_.image.sha256);
    if (const auto* problem = std::get_if<std::string>(&reserved)) {
      SayProblem(*problem + "; nothing was programmed");
      return std::nullopt;
    }
    ChipSerial serial = std::move(std::get<std::vector<ChipSerial>>(reserved).front());
    std::printf("%s\n", SerialNumberLine(serial.number).c_str());
    std::fflush(stdout);
    return serial;
  }

  JobInputs& inputs_;
  SerialNumbers* serials_;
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
    result.haltReason = job.haltReason;
    result.nothingSent = job.nothingSent;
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
  std::optional<SerialNumbers> serials;
  if (!commandLine.serialStore.empty()) {
    auto opened = SerialNumbers::Open(commandLine.serialStore);
    if (const auto* problem = std::get_if<std::string>(&opened)) {
      SayProblem(*problem + "; nothing was programmed");
      return kUsageOrFileError;
    }
    serials.emplace(std::move(std::get<SerialNumbers>(opened)));
  }

  ConsoleJobs jobs(commandLine, *inputs, tool, serials ? &*serials : nullptr);
  if (!commandLine.series) {
    if (!ExpectedAdaptersAttached(commandLine.linkLibraryFile, commandLine.expectedAdapters,
                                  stderr)) {
      return kNoAdapter;
    }
    const ConsoleJobs::Result result = jobs.Run(std::nullopt);
    if (!result.haltReason) return result.exitStatus;
    return result.stopSignal != 0 ? process::SignalExitStatus(result.stopSignal)
                                  : kUsageOrFileError;
  }
  ConsoleSeries series(jobs, ImageWatch(commandLine.imageFile, image.fileSize, image.fileSha256),
                       commandLine);
  return RunSeries(series).exitStatus;
}

}  // namespace varnel::cli
