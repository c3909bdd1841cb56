#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "job/gauge_model.h"
#include "job/job_view.h"

namespace varnel::cli {

// The job's view on a console: every status text the label would show becomes a line of its own
// on statusOut; the gauge, when a terminal is given for it, becomes a progress bar redrawn in
// place there. The running mismatch count gets no line: the bar shows it, and the final
// "Verify false! " line carries it.
class ConsoleView : public JobView {
 public:
  // progressTerminal: null when no bar is to be drawn.
  ConsoleView(std::FILE* statusOut, std::FILE* progressTerminal);

  void SetGaugeMaxValue(int32_t value) override;
  void SetGaugeProgress(int32_t value) override;
  void SetLabelText(const std::string& text) override;
  void PumpMessages() override;
  void ShowMismatchCount(int64_t count) override;

  // Takes the bar off the terminal, so that what is printed next starts on a clean line.
  void ClearProgress();
  // The last status text printed, empty before the first.
  const std::string& LastLabel() const { return label_; }

 private:
  using Clock = std::chrono::steady_clock;

  void DrawProgress();

  GaugeModel gauge_;
  std::string label_;
  std::FILE* statusOut_;
  std::FILE* progressTerminal_;
  int bytesPerGaugeUnit_ = 1;
  int64_t mismatchCount_ = 0;
  Clock::time_point phaseStart_ = Clock::now();
  Clock::time_point lastDraw_{};
  size_t drawnWidth_ = 0;
  std::string drawnLine_;
};

}  // namespace varnel::cli
