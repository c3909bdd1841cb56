#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gui/window_shell.h"
#include "job/front_end.h"
#include "job/job_report.h"

namespace varnel {

// The label's text for a job that ended without a result of its own (no adapter, the link library
// not loadable, the adapter not accessible), or nothing when the job's texts stand as they are.
std::optional<std::string> WindowOutcomeText(const JobReport& job);
// The standard error display's message for a job that was refused (the adapter is busy), or
// nothing.
std::optional<std::string> WindowOutcomeError(const JobReport& job);

// The behaviour of the program's one window, free of any toolkit: the streams' lifetime, the
// "Program" button's click with its dialog, job and error display, and closing. Each window
// toolkit drives it through a WindowShell and forwards its events here.
class WindowController {
 public:
  WindowController(WindowShell& shell, std::unique_ptr<FrontEnd> front_end);

  FrontEnd& Front() { return *front_end_; }
  const std::string& LastFileName() const { return LastFileName_; }
  bool ClickRunning() const { return click_running_; }

  // The window has been shown (once, at start): creates the streams. When that fails the error
  // is shown and the window closed, as it cannot run a job.
  void FormShow();
  // A request to close the window. True when it may close now (the streams are then freed);
  // false while a click runs: the close is carried out once the click is over.
  bool CloseRequested();
  // The "Program" button was pressed.
  void BitBtn2Click();

 private:
  void FormClose();
  void ChooseFileAndRunJob();

  WindowShell& shell_;
  std::unique_ptr<FrontEnd> front_end_;
  std::string LastFileName_;
  // True from the click until its error display is over: a close request in between, from the
  // job's message pump or from under a modal box, waits so that the streams outlive the job.
  bool click_running_ = false;
  bool close_deferred_ = false;
};

}  // namespace varnel
