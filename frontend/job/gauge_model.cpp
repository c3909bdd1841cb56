/*
 * Keeps progress within the gauge's range and reports a redraw only when the whole percentage
 * moves.
 */
#include "job/gauge_model.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "varnel_error.h"

namespace varnel {

int GaugeModel::PercentDone() const {
  if (maxValue_ == minValue_) return 0;
  // Floating point: 100 * progress overflows 32 bits for large images.
  const double done = 100.0 * (static_cast<double>(progress_) - minValue_) /
                      (static_cast<double>(maxValue_) - minValue_);
  // Rounds down, so 199 of 200 gives 99, not 100.
  return static_cast<int>(std::floor(done));
}

bool GaugeModel::SetMaxValue(int32_t value) {
  if (value == 0) return false;
  if (value < minValue_) {
    char text[96];
    std::snprintf(text, sizeof text, "Value must be between %d and %d", minValue_ + 1,
                  std::numeric_limits<int32_t>::max());
    throw VarnelError(text);
  }
  maxValue_ = value;
  // Lowering the maximum to 50 with progress at 80 leaves 50, which is 100 percent.
  if (progress_ > maxValue_) progress_ = maxValue_;
  return true;
}

bool GaugeModel::SetProgress(int32_t value) {
  if (value < minValue_) value = minValue_;
  if (value > maxValue_) value = maxValue_;
  if (value == progress_) return false;
  // Read before the change: with a maximum of 1000, going from 10 to 19 stores 19 but returns
  // false.
  const int before = PercentDone();
  progress_ = value;
  return PercentDone() != before;
}

}  // namespace varnel
