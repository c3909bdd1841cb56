#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/expected_adapters.h"

namespace varnel {

// The bench options of the window, set once in a desktop shortcut; they hold for every job.
struct WindowOptions {
  std::string adapterId;       // empty: the first adapter
  std::string logFile;         // empty: no log
  std::string expectedSha256;  // empty: any image; else 64 hex digits in lower case
  // Empty: whatever is attached.
  std::optional<ExpectedAdapters> expectedAdapters;
  std::string serialStore;  // empty: no serial numbers
  // The production station: the image fixed by the shortcut, programmed without the open dialog
  // (empty: picked in the dialog for every press), and a chip on every adapter at each press.
  std::string imageFile;
  bool gang = false;

  bool Station() const { return gang || !imageFile.empty(); }
};

// The window's command line, read alike by both toolkits' programs.
struct WindowCommandLine {
  enum class Action { kOpenWindow, kShowHelp, kUsageError };

  Action action = Action::kUsageError;
  WindowOptions options;
  std::string error;  // what is wrong, for kUsageError
};

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

std::string WindowUsageText();

// The same text for a message box, whose font is proportional: the terminal's columns and line
// breaks would come out ragged there, so each option and each exit status is one line and each
// paragraph flows as the box wraps it.
std::string WindowUsageTextForBox();

}  // namespace varnel
