#include "gui/window_controller.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "gui/error_text.h"
#include "job/outcome_texts.h"
#include "report/job_inputs.h"
#include "report/loaded_image.h"
#include "report/recorded_job.h"
#include "varnel_error.h"

namespace varnel {

namespace {

// The job's view of the window, noting whether the steps have put a text on the label.
class LabelNotingView : public JobView {
 public:
  explicit LabelNotingView(WindowShell& shell) : shell_(shell) {}

  bool LabelShown() const { return labelShown_; }

  void SetGaugeMaxValue(int32_t value) override { shell_.SetGaugeMaxValue(value); }
  void SetGaugeProgress(int32_t value) override { shell_.SetGaugeProgress(value); }
  void SetLabelText(const std::string& text) override {
    labelShown_ = true;
    shell_.SetLabelText(text);
  }
  void PumpMessages() override { shell_.PumpMessages(); }
  void ShowMismatchCount(int64_t count) override {
    labelShown_ = true;
    shell_.ShowMismatchCount(count);
  }

 private:
  WindowShell& shell_;
  bool labelShown_ = false;
};

// The window's last word on the label and the text of its error display, if it has one.
class WindowJobReporter : public JobReporter {
 public:
  // station: the window is a production station, whose verdict must stay in sight.
  WindowJobReporter(WindowShell& shell, const LabelNotingView& view, bool station)
      : shell_(shell), view_(view), station_(station) {}

  const std::optional<std::string>& ErrorDisplayText() const { return failure_; }

  void TellEarlyEnd(const JobRecord::EarlyEnd& end) override {
    failure_ = end.error;
    // An error that ended the job between its steps would leave the last step's own text, even
    // "Verify Successfully!", beside the error display.
    if (view_.LabelShown()) shell_.SetLabelText(kEndedEarlyShortText);
  }
  void TellOutcome(const JobReport& report, const std::string& linkLibraryFile) override {
    if (report.Succeeded()) return;
    // The steps' own texts may end on the result of one pass ("Program OK!", "Verify
    // Successfully!"); the window's last word is what the whole job came to.
    shell_.SetLabelText(OutcomeShortText(report));
    // At a station a box would cover the verdict and cost the operator a key for every failed
    // chip; what explains it is in the chip's log line.
    if (station_) return;
    const std::string detail = WindowOutcomeDetail(report, linkLibraryFile);
    if (!detail.empty()) failure_ = detail;
  }
  // The job's own result stays on show beside a log that failed it.
  void TellLogProblem(const std::string& problem) override {
    failure_ = failure_ ? *failure_ + "\n" + problem : problem;
  }

 private:
  WindowShell& shell_;
  const LabelNotingView& view_;
  bool station_;
  std::optional<std::string> failure_;
};

}  // namespace

std::string WindowOutcomeDetail(const JobReport& job, const std::string& linkLibraryFile) {
  std::vector<std::string> lines = OutcomeDetails(job);
  for (std::string& problem : OutcomeProblems(job, linkLibraryFile)) {
    lines.push_back(std::move(problem));
  }
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

WindowController::WindowController(WindowShell& shell, std::unique_ptr<FrontEnd> front_end,
                                   const WindowOptions& options,
                                   process::WorkerLauncher* gangLauncher)
    : shell_(shell),
      frontEnd_(std::move(front_end)),
      expectedSha256_(options.expectedSha256),
      expectedAdapters_(options.expectedAdapters),
      serialStore_(options.serialStore),
      station_(options.Station()) {
  frontEnd_->AdapterId = options.adapterId;
  if (options.gang) {
    // The workers load the very library this window would: the one its front end names.
    gang_.emplace(shell_,
                  WindowGang::Settings{frontEnd_->LinkModule.libraryFile, options.expectedAdapters,
                                       options.serialStore, gangLauncher},
                  [this] { return closeDeferred_; });
  }
  if (!options.imageFile.empty()) {
    stationImage_.emplace(options.imageFile, options.expectedSha256);
    LastFileName_ = options.imageFile;
  }
  if (!options.logFile.empty()) log_.emplace(options.logFile, [this] { shell_.PumpMessages(); });
}

void WindowController::FormShow() {
  if (station_) shell_.BecomeStation(gang_.has_value());
  try {
    frontEnd_->CreateStreams();
  } catch (const std::exception& error) {
    shell_.ShowError(ErrorDisplayText(error.what()));
    shell_.Close();
    return;
  }
  if (log_) {
    if (const std::optional<std::string> problem = log_->StartProblem()) {
      shell_.ShowError(ErrorDisplayText(*problem));
    }
  }
  if (!station_) return;
  shell_.ShowTally(tally_.Text());
  if (stationImage_) {
    stationImage_->Refresh();
    const std::optional<std::string>& refusal = stationImage_->Refusal();
    shell_.ShowStationImage(stationImage_->Line(), !refusal);
    if (refusal) {
      shell_.ShowError(
          ErrorDisplayText(*refusal + "; no chip is programmed until it is put right"));
    }
  }
}

void WindowController::FormClose() {
  frontEnd_->DestroyStreams();
}

bool WindowController::CloseRequested() {
  if (clickRunning_) {
    closeDeferred_ = true;
    return false;
  }
  FormClose();
  return true;
}

void WindowController::BitBtn2Click() {
  // The button is disabled for the whole click; a toolkit that still delivers a press (a key
  // queued before the disable) must not start a second job inside the first one's pump.
  if (clickRunning_) return;
  clickRunning_ = true;
  shell_.EnableButton(false);
  std::optional<std::string> failure;
  try {
    failure = stationImage_ ? RunStationJob() : ChooseFileAndRunJob();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (verdictPending_) {
    verdictPending_ = false;
    shell_.ShowVerdict(Verdict::kFailed, TextOf(JobReport::Outcome::kNotStarted).shortText);
  }
  shell_.EnableButton(true);
  if (failure) shell_.ShowError(ErrorDisplayText(*failure));
  clickRunning_ = false;
  if (closeDeferred_) {
    closeDeferred_ = false;
    shell_.Close();
  }
}

std::optional<std::string> WindowController::ChooseFileAndRunJob() {
  const std::optional<std::string> chosen = shell_.AskForFile(OpenDialogPresetFor(LastFileName_));
  if (!chosen) return std::nullopt;
  LastFileName_ = *chosen;
  ClearForJob();
  // Every refusal comes before the job's first step: nothing is sent for it.
  if (log_) log_->OpenForJob(LastFileName_);
  LoadedImage image = LoadImage(LastFileName_, ImageFormat::kRaw);
  if (const std::optional<std::string> mismatch = ImageSha256Mismatch(image, expectedSha256_)) {
    throw VarnelError(*mismatch + "; nothing was programmed");
  }
  return CheckAndRunJob(image);
}

std::optional<std::string> WindowController::RunStationJob() {
  ClearForJob();
  if (log_) log_->OpenForJob(LastFileName_);
  CheckStationImage();
  return CheckAndRunJob(stationImage_->Image());
}

void WindowController::ClearForJob() {
  // Once the image is known, label and gauge belong to this job: no result of the previous
  // chip stays on show, whether the job then runs, is refused or cannot load its file.
  shell_.SetLabelText("");
  shell_.SetGaugeProgress(0);
  if (!serialStore_.empty()) shell_.ShowSerialNumber("");
  if (station_) {
    shell_.ShowVerdict(Verdict::kNone, "");
    verdictPending_ = true;
  }
  frontEnd_->LastJob = JobReport{};
}

void WindowController::CheckStationImage() {
  if (stationImage_->Refresh()) {
    shell_.ShowStationImage(stationImage_->Line(), !stationImage_->Refusal());
  }
  if (const std::optional<std::string>& refusal = stationImage_->Refusal()) {
    throw VarnelError(*refusal + "; nothing was programmed");
  }
}

std::optional<std::string> WindowController::CheckAndRunJob(LoadedImage& image) {
  if (gang_) {
    // The gang lists and checks its adapters, reserves its numbers and shows its verdict.
    std::optional<std::string> failure =
        gang_->RunSet(LastFileName_, image, log_ ? &*log_ : nullptr, tally_);
    verdictPending_ = false;
    return failure;
  }
  if (expectedAdapters_) {
    const ExpectedAdaptersCheck check = CheckExpectedAdapters(*frontEnd_, *expectedAdapters_);
    if (check.refusal) throw VarnelError(*check.refusal + "; nothing was programmed");
  }
  if (serialStore_.empty()) return RunLoadedJob(image, nullptr);
  const ChipSerial serial = ReserveSerialNumber(image);
  return RunLoadedJob(image, &serial);
}

ChipSerial WindowController::ReserveSerialNumber(const LoadedImage& image) {
  // Opened for every job, as the log is: a store put right (a share mounted again) serves the
  // next job without a restart.
  auto opened = SerialNumbers::Open(serialStore_);
  if (const auto* problem = std::get_if<std::string>(&opened)) {
    throw VarnelError(*problem + "; nothing was programmed");
  }
  serialNumbers_.emplace(std::move(std::get<SerialNumbers>(opened)));
  const std::string adapter = frontEnd_->AdapterId.empty() ? "first" : frontEnd_->AdapterId;
  auto reserved = serialNumbers_->Reserve({adapter}, image.sha256);
  if (const auto* problem = std::get_if<std::string>(&reserved)) {
    throw VarnelError(*problem + "; nothing was programmed");
  }
  ChipSerial serial = std::move(std::get<std::vector<ChipSerial>>(reserved).front());
  shell_.ShowSerialNumber(SerialNumberLine(serial.number));
  return serial;
}

std::optional<std::string> WindowController::RunLoadedJob(LoadedImage& image,
                                                          const ChipSerial* serial) {
  LabelNotingView view(shell_);
  WindowJobReporter reporter(shell_, view, station_);
  JobLogEntry log;
  if (log_) log = log_->EntryForJob(LastFileName_);
  if (serial != nullptr) log.facts.serial = serial->number;
  const RecordedJob job = RunRecordedJob(*frontEnd_, view, image, reporter, log,
                                         serial != nullptr ? &serial->overlay : nullptr);
  if (log_) log_->CloseAfterJob();
  if (station_) ShowJobVerdict(job.record);
  std::optional<std::string> failure = reporter.ErrorDisplayText();
  if (serial != nullptr) {
    const bool passed = job.record.exitStatus() == kProgrammedAndVerified;
    if (const auto problem = serialNumbers_->RecordEnd(serial->number, passed)) {
      failure = failure ? *failure + "\n" + *problem : *problem;
    }
  }
  return failure;
}

void WindowController::ShowJobVerdict(const JobRecord& record) {
  const bool passed = record.exitStatus() == kProgrammedAndVerified;
  verdictPending_ = false;
  shell_.ShowVerdict(passed ? Verdict::kPassed : Verdict::kFailed, record.shortText());
  tally_.Count(passed);
  shell_.ShowTally(tally_.Text());
}

}  // namespace varnel
