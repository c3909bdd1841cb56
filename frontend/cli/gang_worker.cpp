#include "cli/gang_worker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

#include "adapter/ascii_case.h"
#include "cli/gang_protocol.h"
#include "cli/job_runner.h"
#include "job/front_end.h"
#include "job/gauge_model.h"
#include "job/job_view.h"
#include "job/outcome_texts.h"
#include "os/append_log.h"
#include "os/host_facts.h"
#include "os/job_log_file.h"
#include "os/process_hygiene.h"
#include "printable_text.h"
#include "report/job_log_line.h"
#include "report/loaded_image.h"
#include "varnel_error.h"

namespace varnel::cli {

namespace {

using Kind = GangMessage::Kind;
using Clock = std::chrono::steady_clock;

// Long enough to cost nothing, short enough that the starting run's silence limit is far off.
constexpr auto kAliveInterval = std::chrono::seconds(1);

// The verify pass ends by showing the byte count in hex ("002000") on the window's label, just
// before its result: the percent tells as much, so it is no step of the rows.
bool IsPositionReadout(const std::string& label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The protocol's lines on one stream, each flushed at once: the starting run reads them live.
class GangReporter {
 public:
  explicit GangReporter(std::FILE* out) : out_(out) {}

  void Send(Kind kind, const std::string& text = "", int number = 0) {
    GangMessage message;
    message.kind = kind;
    message.text = text;
    message.number = number;
    Write(message);
  }
  void SendResult(int exitStatus, const std::string& name, const std::string& shortText) {
    GangMessage message;
    message.kind = Kind::kResult;
    message.number = exitStatus;
    message.name = name;
    message.text = shortText;
    Write(message);
  }
  Clock::time_point LastSent() const { return lastSent_; }

 private:
  void Write(const GangMessage& message) {
    const std::string line = GangLine(message);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    lastSent_ = Clock::now();
  }

  std::FILE* out_;
  Clock::time_point lastSent_ = Clock::now();
};

// The job's view as protocol lines: each status text, each whole percent, and a sign of life
// when the job has been quiet; a pending stop signal is handed to the job like the console's
// view does.
class GangWorkerView : public JobView {
 public:
  GangWorkerView(FrontEnd& frontEnd, GangReporter& reporter)
      : frontEnd_(frontEnd), reporter_(reporter) {}

  void SetGaugeMaxValue(int32_t value) override { gauge_.SetMaxValue(value); }
  void SetGaugeProgress(int32_t value) override { gauge_.SetProgress(value); }
  void SetLabelText(const std::string& text) override {
    if (text == label_ || IsPositionReadout(text)) return;
    label_ = text;
    reporter_.Send(Kind::kStep, text);
  }
  void PumpMessages() override {
    if (const int percent = gauge_.PercentDone(); percent != percent_) {
      percent_ = percent;
      reporter_.Send(Kind::kPercent, "", percent);
    } else if (Clock::now() - reporter_.LastSent() >= kAliveInterval) {
      reporter_.Send(Kind::kAlive);
    }
    if (const int signal = process::PendingStopSignal();
        signal != 0 && !frontEnd_.StopRequested()) {
      frontEnd_.RequestStop(signal);
    }
  }
  // The result carries the count; the rows show steps and percent only.
  void ShowMismatchCount(int64_t) override {}

 private:
  FrontEnd& frontEnd_;
  GangReporter& reporter_;
  GaugeModel gauge_;
  std::string label_;
  int percent_ = -1;
};

// The worker could not run its job (the image changed since the gang loaded it, the log cannot
// be opened): no outcome of the table, nothing sent.
int Refuse(GangReporter& reporter, const std::string& problem) {
  reporter.Send(Kind::kProblem, problem + "; nothing was programmed");
  reporter.SendResult(kUsageOrFileError, "not-started", "Not started!");
  return kUsageOrFileError;
}

}  // namespace

int RunGangWorker(const CommandLine& commandLine, const std::string& tool) {
  GangReporter reporter(stdout);
  std::unique_ptr<AppendLog> log;
  if (!commandLine.logFile.empty()) {
    std::string error;
    log = OpenJobLog(commandLine.logFile, commandLine.imageFile, error);
    if (!log) {
      reporter.Send(Kind::kHalt, "the log cannot be written");
      return Refuse(reporter, "cannot open the log " + PrintableText(commandLine.logFile) + ": " +
                                  PrintableText(error));
    }
  }
  LoadedImage image;
  try {
    image = LoadImage(commandLine.imageFile,
                      commandLine.format.value_or(ImageFormatOfFile(commandLine.imageFile)));
  } catch (const VarnelError& error) {
    return Refuse(reporter, error.what());
  }
  // The gang loaded the image first and passes its SHA-256 on: a file changed since is refused.
  if (!commandLine.expectedSha256.empty() &&
      adapter::Lowercase(commandLine.expectedSha256) != image.sha256) {
    return Refuse(reporter, "the image's SHA-256 is " + image.sha256 + ", not the expected " +
                                adapter::Lowercase(commandLine.expectedSha256));
  }

  FrontEnd frontEnd(commandLine.linkLibraryFile.empty() ? DefaultLinkLibraryName()
                                                        : commandLine.linkLibraryFile);
  frontEnd.AdapterId = commandLine.adapterId;
  frontEnd.CreateStreams();
  GangWorkerView view(frontEnd, reporter);
  const auto started = std::chrono::system_clock::now();
  const auto clock = Clock::now();
  const JobRun run = RunJobRecordingErrors(frontEnd, view, image.image);
  const double seconds = std::chrono::duration<double>(Clock::now() - clock).count();

  int exitStatus = kJobFailed;
  if (run.endedEarly) {
    exitStatus = *run.endedEarly;
    reporter.Send(Kind::kProblem, run.endedEarlyReason);
  } else {
    exitStatus = ExitStatusFor(run.report);
    for (const std::string& line : OutcomeDetails(run.report)) reporter.Send(Kind::kDetail, line);
    for (const std::string& line : OutcomeProblems(run.report, frontEnd.LinkModule.libraryFile)) {
      reporter.Send(Kind::kProblem, line);
    }
  }
  if (log != nullptr) {
    JobLogFacts facts;
    facts.started = started;
    facts.seconds = seconds;
    facts.host = HostName();
    facts.tool = tool;
    facts.imageFile = commandLine.imageFile;
    facts.format = image.format;
    facts.image = &image;
    facts.set = commandLine.gangWorkerSet;
    facts.linkLibraryFile = frontEnd.LinkModule.libraryFile;
    std::string error;
    if (!log->AppendLine(JobLogLine(facts, run, exitStatus), error)) {
      reporter.Send(Kind::kProblem, "cannot write the log " + PrintableText(commandLine.logFile) +
                                        ": " + PrintableText(error));
      reporter.Send(Kind::kHalt, "the log cannot be written");
      exitStatus = kUsageOrFileError;
    }
  }
  if (run.endedEarly) {
    reporter.SendResult(exitStatus, kEndedEarlyName, kEndedEarlyShortText);
  } else {
    reporter.SendResult(exitStatus, TextOf(run.report.outcome()).name,
                        OutcomeShortText(run.report));
  }
  return exitStatus;
}

}  // namespace varnel::cli
