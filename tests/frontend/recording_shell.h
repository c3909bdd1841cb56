#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/window_controller.h"
#include "gui/window_shell.h"
#include "job/gauge_model.h"

// A window shell that logs every request of the controller in order ("enable 0", "ask",
// "error TEXT", "close", "label TEXT", "progress N", ...) and answers the dialog from a script.
// Its Close() comes back as a close request, as a real window's close does.
class RecordingShell : public varnel::WindowShell {
 public:
  void SetGaugeMaxValue(int32_t value) override {
    gauge.SetMaxValue(value);
    log.push_back("max " + std::to_string(value));
  }
  void SetGaugeProgress(int32_t value) override {
    gauge.SetProgress(value);
    log.push_back("progress " + std::to_string(value));
  }
  void SetLabelText(const std::string& text) override {
    label = text;
    log.push_back("label " + text);
  }
  void PumpMessages() override {
    if (onPump) onPump();
  }
  void EnableButton(bool enabled) override {
    buttonEnabled = enabled;
    log.push_back(enabled ? "enable 1" : "enable 0");
  }
  std::optional<std::string> AskForFile(const varnel::OpenDialogPreset& preset) override {
    presets.push_back(preset);
    log.push_back("ask");
    if (onAsk) onAsk();
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(const std::string& text) override { log.push_back("error " + text); }
  void ShowSerialNumber(const std::string& text) override { log.push_back("serial " + text); }
  void Close() override {
    log.push_back("close");
    if (controller != nullptr && controller->CloseRequested()) closed = true;
  }

  varnel::WindowController* controller = nullptr;
  varnel::GaugeModel gauge;
  std::string label;
  bool buttonEnabled = true;
  bool closed = false;
  std::deque<std::optional<std::string>> answers;
  std::vector<varnel::OpenDialogPreset> presets;
  std::vector<std::string> log;
  std::function<void()> onPump;
  std::function<void()> onAsk;
};
