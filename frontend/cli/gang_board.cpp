#include "cli/gang_board.h"

#include <algorithm>

#include "cli/progress_line.h"
#include "gang/adapter_id_column.h"

namespace varnel::cli {

namespace {

using gang::AdapterIdWidth;
using gang::PaddedAdapterId;
using State = GangBoardRow::State;

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kStepWidth = 22;  // "Verify Successfully!" and a little room
// A row cut shorter than its ID and the start of its step tells nothing.
constexpr size_t kReadableStepPart = 10;
constexpr size_t kReadableMinimum = 20;
// A terminal that takes cursor moves but does not tell its size is taken for the classic one.
constexpr TerminalSize kAssumedTerminal{24, 80};

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Cut to `width` bytes, never inside a UTF-8 sequence; a character of several bytes takes one
// column, so the cut line is never wider than the width.
std::string CutToWidth(std::string line, size_t width) {
  if (line.size() <= width) return line;
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line;
}

std::string SummaryLine(const std::vector<GangBoardRow>& rows, size_t rowsShown) {
  size_t failed = 0;
  size_t passed = 0;
  for (const GangBoardRow& row : rows) {
    failed += row.state == State::kFailed;
    passed += row.state == State::kPassed;
  }
  std::string line = std::to_string(rows.size()) +
                     (rows.size() == 1 ? " adapter: " : " adapters: ") + std::to_string(failed) +
                     " failed, " + std::to_string(passed) + " passed, " +
                     std::to_string(rows.size() - failed - passed) + " running";
  if (rowsShown < rows.size()) {
    line += "; " + std::to_string(rowsShown) + " rows shown, failed first";
  }
  return line;
}

// The rows a board of `room` rows shows, in the order it shows them.
std::vector<size_t> RowsShown(const std::vector<GangBoardRow>& rows, size_t room) {
  std::vector<size_t> order;
  if (rows.size() <= room) {
    for (size_t i = 0; i < rows.size(); ++i) order.push_back(i);
    return order;
  }
  for (const State state : {State::kFailed, State::kRunning, State::kPassed}) {
    for (size_t i = 0; i < rows.size() && order.size() < room; ++i) {
      if (rows[i].state == state) order.push_back(i);
    }
  }
  return order;
}

}  // namespace

std::string GangRowText(const std::string& adapterId, size_t idWidth, const std::string& step,
                        int percent) {
  return PaddedAdapterId(adapterId, idWidth) + "  " +
         Padded(step.empty() ? "Waiting..." : step, kStepWidth) + ProgressBar(percent);
}

std::optional<std::vector<std::string>> FittedBoardLines(const std::vector<GangBoardRow>& rows,
                                                         size_t idWidth, TerminalSize size) {
  // The cursor's line below the board is kept free: a board that filled the screen would scroll it
  // by one line at every redraw. The last column is kept free too: a console that wraps on
  // writing it would take the line end for a second one.
  const int lineRoom = size.rows - 1;
  const int width = size.columns - 1;
  const size_t readableWidth = std::max(kReadableMinimum, idWidth + 2 + kReadableStepPart);
  if (lineRoom < 2 || width < static_cast<int>(readableWidth)) return std::nullopt;

  const std::vector<size_t> shown = RowsShown(rows, static_cast<size_t>(lineRoom - 1));
  std::vector<std::string> lines{CutToWidth(SummaryLine(rows, shown.size()), width)};
  for (const size_t i : shown) {
    const GangBoardRow& row = rows[i];
    lines.push_back(CutToWidth(GangRowText(row.adapterId, idWidth, row.step, row.percent), width));
  }
  return lines;
}

GangBoard::GangBoard(std::FILE* out, bool live, std::vector<std::string> adapterIds,
                     TerminalSizeSource terminalSize)
    : out_(out), live_(live), terminalSize_(std::move(terminalSize)) {
  if (!terminalSize_) terminalSize_ = [out] { return TerminalSizeOf(out); };
  idWidth_ = AdapterIdWidth(adapterIds);
  rows_.resize(adapterIds.size());
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].adapterId = std::move(adapterIds[i]);
  if (live_ && !FittedLines()) live_ = false;
}

void GangBoard::Show(size_t row, const std::string& step, int percent) {
  GangBoardRow& shown = rows_[row];
  if (shown.step == step && shown.percent == percent) return;
  const bool newStep = shown.step != step;
  shown.step = step;
  shown.percent = percent;
  changed_ = true;
  if (!live_ && newStep) PrintRow(row);
}

// Plain lines need no end of their own: the result lines that follow the set say it.
void GangBoard::ShowEnd(size_t row, const gang::GangChipResult& chip) {
  GangBoardRow& shown = rows_[row];
  shown.step = chip.shortText;
  shown.state = chip.Passed() ? State::kPassed : State::kFailed;
  changed_ = true;
}

void GangBoard::Refresh() {
  if (!live_ || !changed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void GangBoard::Close() {
  if (live_ && changed_) Draw();
}

std::optional<std::vector<std::string>> GangBoard::FittedLines() {
  return FittedBoardLines(rows_, idWidth_, terminalSize_().value_or(kAssumedTerminal));
}

void GangBoard::Draw() {
  const std::optional<std::vector<std::string>> lines = FittedLines();
  if (!lines) {
    // The terminal became too small: the rows go on as plain lines below what was drawn, which
    // cannot be taken back in place any more.
    live_ = false;
    for (size_t row = 0; row < rows_.size(); ++row) PrintRow(row);
    return;
  }
  // Back to the board's first line, then each line over what it showed before; what an earlier,
  // longer board left below is cleared.
  if (drawnLines_ > 0) std::fprintf(out_, "\r\x1b[%zuA", drawnLines_);
  for (const std::string& line : *lines) std::fprintf(out_, "\r%s\x1b[K\n", line.c_str());
  if (lines->size() < drawnLines_) std::fprintf(out_, "\x1b[J");
  std::fflush(out_);
  drawnLines_ = lines->size();
  changed_ = false;
}

void GangBoard::PrintRow(size_t row) {
  const GangBoardRow& shown = rows_[row];
  std::fprintf(out_, "%s\n",
               GangRowText(shown.adapterId, idWidth_, shown.step, shown.percent).c_str());
  std::fflush(out_);
}

}  // namespace varnel::cli
