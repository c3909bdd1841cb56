#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// What a running job reports through: the progress gauge CG, the status label ShowLabel and the
// message pump. The Qt window, the command-line front end and the tests each implement it.
class JobView {
 public:
  virtual ~JobView() = default;

  // Gauge rules are GaugeModel's: a maximum of 0 is ignored, a negative one throws VarnelError,
  // a progress is clamped into range.
  virtual void SetGaugeMaxValue(int32_t value) = 0;
  virtual void SetGaugeProgress(int32_t value) = 0;
  virtual void SetLabelText(const std::string& text) = 0;
  // Processes every pending event of the front end's thread, then returns.
  virtual void PumpMessages() = 0;
  // The verify pass's running count of differing bytes. The label shows it; a view that prints
  // every label text as a line of its own may show the count elsewhere.
  virtual void ShowMismatchCount(int64_t count) { SetLabelText(std::to_string(count)); }
};

}  // namespace varnel
