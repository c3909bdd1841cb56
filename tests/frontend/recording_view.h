#pragma once

#include <functional>
#include <string>
#include <vector>

#include "job/gauge_model.h"
#include "job/job_view.h"

// A job view that keeps everything the job showed, with the window's gauge rules.
class RecordingView : public varnel::JobView {
 public:
  void SetGaugeMaxValue(int32_t value) override {
    gauge.SetMaxValue(value);
    gaugeEvents.push_back("max " + std::to_string(value));
  }
  void SetGaugeProgress(int32_t value) override {
    gauge.SetProgress(value);
    gaugeEvents.push_back("progress " + std::to_string(value) + "=" +
                          std::to_string(gauge.Progress()));
  }
  void SetLabelText(const std::string& text) override { labels.push_back(text); }
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
  }

  varnel::GaugeModel gauge;
  // "max N" for every maximum set; "progress asked=shown" for every progress set.
  std::vector<std::string> gaugeEvents;
  std::vector<std::string> labels;
  int pumps = 0;
  std::function<void()> onPump;
};
