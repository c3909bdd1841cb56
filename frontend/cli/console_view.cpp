/*
 * Turns the job's view calls into console output: status texts become lines on one stream, gauge
 * values a bar on another. The gauge and mismatch setters only store values; PumpMessages does the
 * drawing, so the bar moves only as often as the job pumps. A new label also marks the phase: the
 * two pass labels set the bytes per gauge unit and restart the clock behind rate and time left.
 * They must therefore arrive before their pass's gauge values are drawn.
 */
#include "cli/console_view.h"

#include <algorithm>

#include "cli/progress_line.h"
#include "os/terminal.h"

namespace varnel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ConsoleView::ConsoleView(std::FILE* statusOut, std::FILE* progressTerminal)
    : statusOut_(statusOut), progressTerminal_(progressTerminal) {}

void ConsoleView::SetGaugeMaxValue(int32_t value) {
  gauge_.SetMaxValue(value);
}

void ConsoleView::SetGaugeProgress(int32_t value) {
  gauge_.SetProgress(value);
}

void ConsoleView::SetLabelText(const std::string& text) {
  if (text == label_) return;
  label_ = text;
  // The program pass counts its gauge in 32-bit words, the verify pass in bytes.
  if (text == "Program..." || text == "Verify...") {
    bytesPerGaugeUnit_ = text == "Program..." ? 4 : 1;
    mismatchCount_ = 0;
    phaseStart_ = Clock::now();
  }
  ClearProgress();
  std::fprintf(statusOut_, "%s\n", text.c_str());
  std::fflush(statusOut_);
}

void ConsoleView::PumpMessages() {
  DrawProgress();
}

void ConsoleView::ShowMismatchCount(int64_t count) {
  mismatchCount_ = count;
}

void ConsoleView::ClearProgress() {
  if (progressTerminal_ == nullptr || drawnWidth_ == 0) return;
  std::fprintf(progressTerminal_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(progressTerminal_);
  drawnWidth_ = 0;
  drawnLine_.clear();
}

void ConsoleView::DrawProgress() {
  if (progressTerminal_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  const bool full = gauge_.Progress() >= gauge_.MaxValue();
  // A full gauge skips the wait, so a pass's last state is drawn even right after another redraw.
  if (!full && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;

  ProgressFigures figures;
  figures.percentDone = gauge_.PercentDone();
  figures.bytesTotal = static_cast<int64_t>(gauge_.MaxValue()) * bytesPerGaugeUnit_;
  // The job shows one unit more than it has done, so that the first chunk already moves the bar.
  const int64_t unitsDone = full ? gauge_.MaxValue() : std::max(0, gauge_.Progress() - 1);
  // While programming, a gauge at 65 of 256 gives 64 units: 256 of 1024 bytes.
  figures.bytesDone = unitsDone * bytesPerGaugeUnit_;
  const double seconds = std::chrono::duration<double>(now - phaseStart_).count();
  // Without elapsed time or a finished unit there is no rate, and dividing by it would fail.
  if (seconds > 0 && figures.bytesDone > 0) {
    figures.bytesPerSecond = static_cast<double>(figures.bytesDone) / seconds;
    // With 256 of 1024 bytes done in 2 s, the rate is 128 and 6 s are left.
    figures.secondsLeft = static_cast<int64_t>(
        static_cast<double>(figures.bytesTotal - figures.bytesDone) / figures.bytesPerSecond);
  }
  figures.mismatchCount = mismatchCount_;

  // Cut to the terminal's width: a bar that wrapped would be redrawn one line below its start.
  std::string line = FormatProgressLine(figures);
  if (const auto size = TerminalSizeOf(progressTerminal_); size && size->columns > 1) {
    const auto width = static_cast<size_t>(size->columns - 1);
    line.resize(std::min(line.size(), width));
    // The padding must shrink with a narrowed terminal too, or its blanks would wrap.
    drawnWidth_ = std::min(drawnWidth_, width);
  }
  if (line == drawnLine_) return;
  const std::string padding(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' ');
  std::fprintf(progressTerminal_, "\r%s%s", line.c_str(), padding.c_str());
  std::fflush(progressTerminal_);
  // Stays at the widest line drawn until ClearProgress, which blanks that many columns.
  drawnWidth_ = std::max(drawnWidth_, line.size());
  drawnLine_ = line;
}

}  // namespace varnel::cli
