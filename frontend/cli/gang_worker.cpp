#include "cli/gang_worker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli/adapter_list.h"
#include "cli/console_job.h"
#include "cli/session_inputs.h"
#include "gang/gang_protocol.h"
#include "job/front_end.h"
#include "job/gauge_model.h"
#include "job/job_view.h"
#include "job/link_adapters.h"
#include "job/outcome_texts.h"
#include "os/append_log.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "printable_text.h"
#include "report/job_inputs.h"
#include "report/job_outcome.h"
#include "report/recorded_job.h"
#include "report/serial_numbers.h"

namespace varnel::cli {

namespace {

using gang::GangLine;
using gang::GangMessage;
using Kind = GangMessage::Kind;
using Clock = std::chrono::steady_clock;

constexpr int kAdaptersListed = 0;

// Long enough to cost nothing, short enough that the starting run's silence limit is far off.
constexpr auto kAliveInterval = std::chrono::seconds(1);

// The verify pass ends by showing the byte count in hex ("002000") on the window's label, just
// before its result: the percent tells as much, so it is no step of the rows.
bool IsPositionReadout(const std::string& label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The protocol's lines on one stream, each flushed at once: the starting gang reads them live.
class GangReporter : public JobReporter {
 public:
  explicit GangReporter(std::FILE* out) : out_(out) {}

  void TellEarlyEnd(const JobRecord::EarlyEnd& end) override { Send(Kind::kProblem, end.reason); }
  void TellOutcome(const JobReport& report, const std::string& linkLibraryFile) override {
    for (const std::string& line : OutcomeDetails(report)) Send(Kind::kDetail, line);
    for (const std::string& line : OutcomeProblems(report, linkLibraryFile)) {
      Send(Kind::kProblem, line);
    }
  }
  // The record goes through this very stream (GangRecordLog): nothing can be lost on the way
  // that the gang would not notice as a worker without its record.
  void TellLogProblem(const std::string& problem) override { Send(Kind::kProblem, problem); }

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
// when the job has been quiet; a pending stop signal is passed on to the job as on a console.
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
    PassOnPendingStopSignal(frontEnd_);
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

// The job's log line goes to the gang, which appends it to the --log: one writer per set, so
// that a chip whose worker died is logged by the gang without ever being logged twice.
class GangRecordLog : public AppendLog {
 public:
  explicit GangRecordLog(GangReporter& reporter) : reporter_(reporter) {}

  bool AppendLine(const std::string& line, std::string&) override {
    std::string record = line;
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.pop_back();
    reporter_.Send(Kind::kRecord, record);
    return true;
  }
  // The line goes down the pipe at once: there is no lock to wait for.
  void WhileWaitingForLock(std::function<void()>) override {}

 private:
  GangReporter& reporter_;
};

// The worker could not run its job (the image changed since the gang loaded it, the serial store
// cannot be read): nothing was sent. The gang, which holds the image, writes the chip's log line.
int RefuseToStart(GangReporter& reporter, const std::string& reason) {
  reporter.Send(Kind::kProblem, reason);
  JobReport notStarted;
  notStarted.MarkNotStarted(reason);
  const ExitStatus exitStatus = ExitStatusFor(notStarted);
  reporter.SendResult(exitStatus, TextOf(notStarted.outcome()).name, OutcomeShortText(notStarted));
  return exitStatus;
}

}  // namespace

int RunGangWorker(const CommandLine& commandLine, const std::string& tool) {
  process::TakeRepeatedStopSignalsAsOne();
  GangReporter reporter(stdout);
  // The gang loaded the image first and passes its SHA-256 on: a file changed since is refused.
  JobInputs inputs;
  if (const std::optional<JobInputsRefusal> refusal = OpenCommandLineInputs(commandLine, inputs)) {
    return RefuseToStart(reporter, refusal->text);
  }
  // The gang's silence limit counts from here: a slow load is no hang.
  reporter.Send(Kind::kAlive);

  // The gang reserved the chip's number; the store gives the place and format it takes.
  std::optional<ChipSerial> serial;
  if (commandLine.serialNumber) {
    auto opened = SerialNumbers::Open(commandLine.serialStore);
    if (const auto* problem = std::get_if<std::string>(&opened)) {
      return RefuseToStart(reporter, *problem);
    }
    serial =
        std::get<SerialNumbers>(opened).ForNumber(*commandLine.serialNumber, commandLine.adapterId);
  }

  FrontEnd frontEnd(commandLine.linkLibraryFile);
  frontEnd.AdapterId = commandLine.adapterId;
  frontEnd.CreateStreams();
  GangWorkerView view(frontEnd, reporter);
  GangRecordLog recordLog(reporter);
  JobLogEntry log;
  log.file = &recordLog;
  log.facts.host = HostName();
  log.facts.tool = commandLine.gangTool.empty() ? tool : commandLine.gangTool;
  log.facts.imageFile = commandLine.imageFile;
  log.facts.set = commandLine.gangWorkerSet;
  if (serial) log.facts.serial = serial->number;
  const RecordedJob job = RunRecordedJob(frontEnd, view, inputs.image, reporter, log,
                                         serial ? &serial->overlay : nullptr);
  const int exitStatus = job.record.exitStatus();
  reporter.SendResult(exitStatus, job.record.outcomeName(), job.record.shortText());
  return exitStatus;
}

int RunGangAdapterLister(const CommandLine& commandLine) {
  process::TakeRepeatedStopSignalsAsOne();
  GangReporter reporter(stdout);
  reporter.Send(Kind::kAlive);
  FrontEnd frontEnd(commandLine.linkLibraryFile);
  const LinkAdapters adapters = ListNamedLinkAdapters(frontEnd);
  // A gang tells its adapters apart by their IDs, which such a library does not give.
  if (adapters.result == LinkAdapters::Result::kListed && !adapters.named) {
    std::printf(
        "varnel-cli: the link library %s gives no adapter IDs: --gang cannot tell the adapters "
        "apart\n",
        PrintableText(frontEnd.LinkModule.libraryFile).c_str());
    std::fflush(stdout);
    reporter.SendResult(kNoAdapter, "adapters", "");
    return kNoAdapter;
  }
  if (const std::optional<ExitStatus> refusal = NoAdapterListed(adapters, frontEnd, stdout)) {
    std::fflush(stdout);
    reporter.SendResult(*refusal, "adapters", "");
    return *refusal;
  }
  for (const std::string& id : adapters.ids) reporter.Send(Kind::kAdapter, id);
  reporter.SendResult(kAdaptersListed, "adapters", "");
  return kAdaptersListed;
}

}  // namespace varnel::cli
