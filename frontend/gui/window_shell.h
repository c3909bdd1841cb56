#pragma once

#include <optional>
#include <string>

#include "gui/open_dialog_preset.h"
#include "gui/station_view.h"
#include "job/job_view.h"

namespace varnel {

// What the window controller asks of a window toolkit: the job's gauge, label and message pump
// (JobView), the button, the open dialog, the error display and closing, and for a production
// station its verdict, tally and rows (StationView). A shell only draws and forwards events; every
// rule about when these happen is the controller's.
class WindowShell : public JobView, public StationView {
 public:
  // Enabling also gives the button the keyboard focus back: a disabled button loses it, and the
  // operator expects Space or Enter to start the next job.
  virtual void EnableButton(bool enabled) = 0;
  // Shows the open dialog modally; the chosen full file name, or nothing when cancelled.
  virtual std::optional<std::string> AskForFile(const OpenDialogPreset& preset) = 0;
  // The standard error display, showing the text as given.
  virtual void ShowError(const std::string& text) = 0;
  // Closes the window, which comes back to the controller as a close request.
  virtual void Close() = 0;
  // Shows the serial number the chip of the running or last job got ("Serial number 1005") where
  // the job's own texts do not overwrite it: in the window's title. Empty: none.
  virtual void ShowSerialNumber(const std::string& text) = 0;
};

}  // namespace varnel
