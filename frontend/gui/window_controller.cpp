#include "gui/window_controller.h"

#include <exception>
#include <utility>

#include "gui/error_text.h"
#include "job/job.h"
#include "varnel_error.h"

namespace varnel {
namespace {

// The job's view of the window. Once the job has its file, what the previous job left is cleared,
// so that no stale result stays on show beside a job that has begun.
class FreshResultView : public JobView {
 public:
  explicit FreshResultView(WindowShell& shell) : shell_(shell) {}

  void JobStarted() override {
    shell_.SetLabelText("");
    shell_.SetGaugeProgress(0);
  }
  void SetGaugeMaxValue(int32_t value) override { shell_.SetGaugeMaxValue(value); }
  void SetGaugeProgress(int32_t value) override { shell_.SetGaugeProgress(value); }
  void SetLabelText(const std::string& text) override { shell_.SetLabelText(text); }
  void PumpMessages() override { shell_.PumpMessages(); }
  void ShowMismatchCount(int64_t count) override { shell_.ShowMismatchCount(count); }

 private:
  WindowShell& shell_;
};

}  // namespace

std::optional<std::string> WindowOutcomeText(const JobReport& job) {
  switch (job.outcome()) {
    case JobReport::Outcome::kNoAdapter:
      return "No adapter found!";
    case JobReport::Outcome::kLinkLibraryNotLoadable:
      return "Link library not loadable!";
    case JobReport::Outcome::kAdapterNotAccessible:
      return "Adapter not accessible!";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> WindowOutcomeError(const JobReport& job) {
  if (job.outcome() != JobReport::Outcome::kAdapterBusy) return std::nullopt;
  if (job.adapterBusyDetail.empty()) return "Adapter busy!";
  return "Adapter busy! " + job.adapterBusyDetail;
}

WindowController::WindowController(WindowShell& shell, std::unique_ptr<FrontEnd> front_end)
    : shell_(shell), front_end_(std::move(front_end)) {}

void WindowController::FormShow() {
  try {
    front_end_->CreateStreams();
  } catch (const std::exception& error) {
    shell_.ShowError(ErrorDisplayText(error.what()));
    shell_.Close();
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
    ChooseFileAndRunJob();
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

void WindowController::ChooseFileAndRunJob() {
  const std::optional<std::string> chosen = shell_.AskForFile(OpenDialogPresetFor(LastFileName_));
  if (!chosen) return;
  LastFileName_ = *chosen;
  FreshResultView view(shell_);
  RunJob(*front_end_, view, LastFileName_);
  const JobReport& job = front_end_->LastJob;
  if (const std::optional<std::string> text = WindowOutcomeText(job)) {
    shell_.SetLabelText(*text);
    shell_.SetGaugeProgress(0);
  }
  // Another job holds the adapter: this one sent nothing, and the operator must be told.
  if (const std::optional<std::string> error = WindowOutcomeError(job)) throw VarnelError(*error);
}

}  // namespace varnel
