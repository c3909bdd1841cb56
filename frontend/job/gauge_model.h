#pragma once

#include <cstdint>

namespace varnel {

// The progress gauge's value rules, kept apart from any drawing so that the window's gauge
// widget, the command-line progress bar and the tests all follow exactly the same rules.
class GaugeModel {
 public:
  int32_t MinValue() const { return minValue_; }
  int32_t MaxValue() const { return maxValue_; }
  int32_t Progress() const { return progress_; }
  int PercentDone() const;

  // Returns true when the gauge must be redrawn. A maximum of 0 is ignored; a maximum below
  // MinValue is refused with a VarnelError and changes nothing.
  bool SetMaxValue(int32_t value);
  // Clamps into [MinValue, MaxValue]; returns true when PercentDone changed.
  bool SetProgress(int32_t value);

 private:
  int32_t minValue_ = 0;
  int32_t maxValue_ = 100;
  int32_t progress_ = 0;
};

}  // namespace varnel
