#include "gui/window_controller.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "gui/error_text.h"
#include "job/job.h"
#include "job/outcome_texts.h"
#include "report/loaded_image.h"
#include "varnel_error.h"

namespace varnel {

namespace {

// The job's view of the window, noting whether the steps have put a text on the label.
class LabelNotingView : public JobView {
 public:
  explicit LabelNotingView(WindowShell& shell) : shell_(shell) {}

  bool LabelShown() const { return label_shown_; }

  void SetGaugeMaxValue(int32_t value) override { shell_.SetGaugeMaxValue(value); }
  void SetGaugeProgress(int32_t value) override { shell_.SetGaugeProgress(value); }
  void SetLabelText(const std::string& text) override {
    label_shown_ = true;
    shell_.SetLabelText(text);
  }
  void PumpMessages() override { shell_.PumpMessages(); }
  void ShowMismatchCount(int64_t count) override {
    label_shown_ = true;
    shell_.ShowMismatchCount(count);
  }

 private:
  WindowShell& shell_;
  bool label_shown_ = false;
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
                                   const WindowOptions& options)
    : shell_(shell), front_end_(std::move(front_end)), expected_sha256_(options.expectedSha256) {
  front_end_->AdapterId = options.adapterId;
  if (!options.logFile.empty()) log_.emplace(options.logFile);
}

void WindowController::FormShow() {
  try {
    front_end_->CreateStreams();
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
}

void WindowController::FormClose() {
  front_end_->DestroyStreams();
}

bool WindowController::CloseRequested() {
  if (click_running_) {
    close_deferred_ = true;
    return false;
  }
  FormClose();
  return true;
}

void WindowController::BitBtn2Click() {
  // The button is disabled for the whole click; a toolkit that still delivers a press (a key
  // queued before the disable) must not start a second job inside the first one's pump.
  if (click_running_) return;
  click_running_ = true;
  shell_.EnableButton(false);
  std::optional<std::string> failure;
  try {
    failure = ChooseFileAndRunJob();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  shell_.EnableButton(true);
  if (failure) shell_.ShowError(ErrorDisplayText(*failure));
  click_running_ = false;
  if (close_deferred_) {
    close_deferred_ = false;
    shell_.Close();
  }
}

std::optional<std::string> WindowController::ChooseFileAndRunJob() {
  const std::optional<std::string> chosen = shell_.AskForFile(OpenDialogPresetFor(LastFileName_));
  if (!chosen) return std::nullopt;
  LastFileName_ = *chosen;
  // Once the file is confirmed, label and gauge belong to this job: no result of the previous
  // chip stays on show, whether the job then runs, is refused or cannot load its file.
  shell_.SetLabelText("");
  shell_.SetGaugeProgress(0);
  front_end_->LastJob = JobReport{};
  // Every refusal comes before the job's first step: nothing is sent for it.
  if (log_) log_->OpenForJob(LastFileName_);
  LoadedImage image = LoadImage(LastFileName_, ImageFormat::kRaw);
  if (!expected_sha256_.empty() && image.sha256 != expected_sha256_) {
    throw VarnelError("the image's SHA-256 is " + image.sha256 + ", not the expected " +
                      expected_sha256_ + "; nothing was programmed");
  }

  return RunLoadedJob(image);
}

std::optional<std::string> WindowController::RunLoadedJob(LoadedImage& image) {
  LabelNotingView view(shell_);
  JobRun run;
  std::optional<std::string> failure;
  const auto started = std::chrono::system_clock::now();
  const auto clock = std::chrono::steady_clock::now();
  try {
    RunJobOnImage(*front_end_, view, image.image);
  } catch (const std::exception& error) {
    failure = error.what();
    run.endedEarly = kJobFailed;
    run.endedEarlyReason = std::string("the job ended early: ") + error.what();
  } catch (...) {
    run.endedEarly = kJobFailed;
    run.endedEarlyReason = "the job ended early on an error of the link library";
    failure = run.endedEarlyReason;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count();
  run.report = front_end_->LastJob;
  if (run.endedEarly) {
    // An error that ended the job between its steps would leave the last step's own text, even
    // "Verify Successfully!", beside the error display.
    if (view.LabelShown()) shell_.SetLabelText(kEndedEarlyShortText);
  } else if (!run.report.Succeeded()) {
    // The steps' own texts may end on the result of one pass ("Program OK!", "Verify
    // Successfully!"); the window's last word is what the whole job came to.
    shell_.SetLabelText(OutcomeShortText(run.report));
    const std::string detail = WindowOutcomeDetail(run.report, front_end_->LinkModule.libraryFile);
    if (!detail.empty()) failure = detail;
  }
  if (!log_) return failure;

  JobLogFacts facts;
  facts.started = started;
  facts.seconds = seconds;
  facts.imageFile = LastFileName_;
  facts.format = image.format;
  facts.image = &image;
  facts.linkLibraryFile = front_end_->LinkModule.libraryFile;
  // The job's own result stays on show beside a log that failed it.
  if (const std::optional<std::string> problem = log_->Append(facts, run)) {
    return failure ? *failure + "\n" + *problem : *problem;
  }
  return failure;
}

}  // namespace varnel
