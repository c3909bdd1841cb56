#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gui/station_image.h"
#include "gui/station_tally.h"
#include "gui/window_job_log.h"
#include "gui/window_options.h"
#include "gui/window_shell.h"
#include "job/front_end.h"
#include "job/job_report.h"
#include "report/loaded_image.h"
#include "report/serial_numbers.h"

namespace varnel {

// What the window tells after a job that did not succeed, beside the short text on its label:
// the lines of the job's problems and details (which step, which packet), one per line, for the
// standard error display. Empty when there is nothing to add.
std::string WindowOutcomeDetail(const JobReport& job, const std::string& linkLibraryFile);

// The behaviour of the program's one window, free of any toolkit: the streams' lifetime, the
// "Program" button's click with its dialog, job and error display, and closing. Each window
// toolkit drives it through a WindowShell and forwards its events here. The command line's
// options hold for every job: the adapter it runs on, the image it accepts, the log it goes to.
// With --image or --gang the window is a production station (StationView): the image fixed,
// a verdict after every chip and the tally.
class WindowController {
 public:
  WindowController(WindowShell& shell, std::unique_ptr<FrontEnd> front_end,
                   const WindowOptions& options = {});

  FrontEnd& Front() { return *frontEnd_; }
  const std::string& LastFileName() const { return LastFileName_; }
  bool ClickRunning() const { return clickRunning_; }

  // The window is shown (once, at start; a shell calls it as the window first shows, or just
  // before): a station is laid out first (BecomeStation), then the streams are created. When
  // that fails the error is shown and the window closed, as it cannot run a job. A log that
  // cannot be opened is shown too, but the window stays: every job looks at the log again; so
  // does a station's image that cannot be programmed (it is looked at again at every press).
  void FormShow();
  // A request to close the window. True when it may close now (the streams are then freed);
  // false while a click runs: the close is carried out once the click is over.
  bool CloseRequested();
  // The "Program" button was pressed.
  void BitBtn2Click();

 private:
  void FormClose();
  // The error display's text for the click, if it has one.
  std::optional<std::string> ChooseFileAndRunJob();
  // A station's press: the --image programmed without the dialog.
  std::optional<std::string> RunStationJob();
  // Clears what the last chip left on show: a new job has its image.
  void ClearForJob();
  // Looks at the station's image again; shows it when it changed; throws VarnelError when it
  // cannot be programmed now.
  void CheckStationImage();
  // The checks every job passes before anything is sent, then the job.
  std::optional<std::string> CheckAndRunJob(LoadedImage& image);
  // A station's verdict on the chip the job ran on, and the tally.
  void ShowJobVerdict(const JobRecord& record);
  // Runs the job on the image (with the chip's serial number, null: none), shows what it came to
  // and logs it; the error display's text.
  std::optional<std::string> RunLoadedJob(LoadedImage& image, const ChipSerial* serial);
  // The next number of the --serial store for the job's chip, shown; throws VarnelError when the
  // store refuses one, before anything is sent.
  ChipSerial ReserveSerialNumber(const LoadedImage& image);

  WindowShell& shell_;
  std::unique_ptr<FrontEnd> frontEnd_;
  std::string expectedSha256_;
  std::optional<ExpectedAdapters> expectedAdapters_;
  std::string serialStore_;  // empty: no serial numbers
  bool station_ = false;
  bool gang_ = false;
  std::optional<StationImage> stationImage_;  // with --image
  StationTally tally_;
  // A station's verdict was cleared for a press that has not given one yet: a press that ends
  // before its job ran (a refusal) shows "Not started!" so that no earlier green stays.
  bool verdictPending_ = false;
  std::optional<SerialNumbers> serialNumbers_;  // the store, opened for the running job
  std::optional<WindowJobLog> log_;
  std::string LastFileName_;
  // True from the click until its error display is over: a close request in between, from the
  // job's message pump or from under a modal box, waits so that the streams outlive the job.
  bool clickRunning_ = false;
  bool closeDeferred_ = false;
};

}  // namespace varnel
