#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gang/gang_rows.h"
#include "os/terminal.h"

// How a gang shows its adapters while their jobs run: one row each with the adapter's ID, its
// job's step and percent.
namespace varnel::cli {

// "virtual-2  Verify...       [##########          ]  50%": the ID padded to idWidth.
std::string GangRowText(const std::string& adapterId, size_t idWidth, const std::string& step,
                        int percent);

struct GangBoardRow {
  enum class State { kRunning, kPassed, kFailed };

  std::string adapterId;
  std::string step;  // the job's last step; once it ended, the short text of its outcome
  int percent = 0;
  State state = State::kRunning;
};

// The lines of the board redrawn in place on a terminal of `size`, so that it never scrolls (which
// would leave a copy of the board in the scroll-back at every redraw) nor wraps (which would draw
// rows over each other): a summary line, then as many rows as fit above the cursor's line, each
// cut to the width. All rows in port order when they fit; else the failed ones first, then those
// still running, then those that passed. None when not even the summary and one readable row fit.
std::optional<std::vector<std::string>> FittedBoardLines(const std::vector<GangBoardRow>& rows,
                                                         size_t idWidth, TerminalSize size);

// The console's rows of a gang's set.
class GangBoard final : public gang::GangRows {
 public:
  using TerminalSizeSource = std::function<std::optional<TerminalSize>()>;

  // live: `out` is a terminal that takes cursor moves, and the rows are redrawn in place there as
  // far as the terminal's size (asked of terminalSize, by default of `out` itself) lets them.
  // Otherwise, and from the moment the terminal is too small for the board, a row is printed as a
  // line of its own each time its step changes, and nothing else.
  GangBoard(std::FILE* out, bool live, std::vector<std::string> adapterIds,
            TerminalSizeSource terminalSize = {});

  void Show(size_t row, const std::string& step, int percent) override;
  // The row shows the result's short text, and a failed one is among the rows kept on a board
  // too small for all.
  void ShowEnd(size_t row, const gang::GangChipResult& chip) override;
  // Redraws the rows that changed, at most every tenth of a second (live only).
  void Refresh() override;
  // Draws the rows as they ended; what is printed next goes below them.
  void Close() override;

 private:
  void Draw();
  std::optional<std::vector<std::string>> FittedLines();
  void PrintRow(size_t row);

  std::FILE* out_;
  bool live_;
  TerminalSizeSource terminalSize_;
  std::vector<GangBoardRow> rows_;
  size_t idWidth_ = 0;
  size_t drawnLines_ = 0;
  bool changed_ = true;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace varnel::cli
