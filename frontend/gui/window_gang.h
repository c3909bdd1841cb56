#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/station_tally.h"
#include "gui/window_job_log.h"
#include "gui/window_shell.h"
#include "job/expected_adapters.h"
#include "os/worker_process.h"
#include "report/loaded_image.h"

namespace varnel {

// The window's gang (--gang): at each press a chip on every attached adapter, with the workers,
// protocol and log lines of varnel-cli --gang (the varnel-cli beside the window, on the window's
// own link library), shown as a row per adapter and the set's verdict. The window's messages are
// handled while the set runs, and a close asked for meanwhile stops the workers as Ctrl-C stops
// a console's gang.
class WindowGang {
 public:
  struct Settings {
    std::string linkLibraryFile;  // the window's, so that its workers use the same library
    std::optional<ExpectedAdapters> expectedAdapters;
    std::string serialStore;  // empty: no serial numbers
    // Starts the workers; null: varnel-cli from the window's own folder.
    process::WorkerLauncher* launcher = nullptr;
  };

  // closeRequested: whether the window was asked to close while the set runs.
  WindowGang(WindowShell& shell, Settings settings, std::function<bool()> closeRequested);

  // One press on `image` (loaded from `imageFile`): the adapters listed and checked, their rows
  // set, a serial number reserved for each, the set run and logged (log null: no log; opened
  // for the press). Counts each chip in `tally`. Returns the error display's text; throws
  // VarnelError for a refusal before any job started.
  std::optional<std::string> RunSet(const std::string& imageFile, const LoadedImage& image,
                                    WindowJobLog* log, StationTally& tally);

 private:
  // The rows of the last set, emptied of its results.
  void ClearRows();

  WindowShell& shell_;
  Settings settings_;
  std::function<bool()> closeRequested_;
  std::unique_ptr<process::WorkerLauncher> ownLauncher_;
  // Each socket's tally since the window opened, by adapter ID (the set's adapters may change).
  std::map<std::string, StationTally> socketTallies_;
  std::vector<std::string> shownIds_;  // the rows on show
  int sets_ = 0;                       // the sets run since the window opened
};

// "3 of 3 passed" or "1 of 3 failed": a set's verdict in words.
std::string SetVerdictText(int passed, int chips);

}  // namespace varnel
