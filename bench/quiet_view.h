#pragma once

#include <cstdint>
#include <string>

#include "job/job_view.h"

namespace bench {

// A job view that shows nothing and has no messages to pump, so that only the path being
// measured costs time.
class QuietView : public varnel::JobView {
 public:
  void SetGaugeMaxValue(int32_t) override {}
  void SetGaugeProgress(int32_t) override {}
  void SetLabelText(const std::string&) override {}
  void PumpMessages() override {}
};

}  // namespace bench
