#include "job/gauge_model.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "varnel_error.h"

namespace varnel {

int GaugeModel::PercentDone() const {
  if (max_value_ == min_value_) return 0;
  // Floating point: 100 * progress overflows 32 bits for large images.
  const double done = 100.0 * (static_cast<double>(progress_) - min_value_) /
                      (static_cast<double>(max_value_) - min_value_);
  return static_cast<int>(std::floor(done));
}

bool GaugeModel::SetMaxValue(int32_t value) {
  if (value == 0) return false;
  if (value < min_value_) {
    char text[96];
    std::snprintf(text, sizeof text, "Value must be between %d and %d", min_value_ + 1,
                  std::numeric_limits<int32_t>::max());
    throw VarnelError(text);
  }
  max_value_ = value;
  if (progress_ > max_value_) progress_ = max_value_;
  return true;
}

bool GaugeModel::SetProgress(int32_t value) {
  if (value < min_value_) value = min_value_;
  if (value > max_value_) value = max_value_;
  if (value == progress_) return false;
  const int before = PercentDone();
  progress_ = value;
  return PercentDone() != before;
}

}  // namespace varnel
