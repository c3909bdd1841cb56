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
  // StationView: a station's calls are logged too ("become 1", "image TEXT", "image! TEXT" when
  // not usable, "verdict passed TEXT", "tally TEXT", "rows ID ID", "row N ...").
  void BecomeStation(bool gang) override { log.push_back(gang ? "become 1" : "become 0"); }
  void ShowStationImage(const std::string& text, bool usable) override {
    imageLine = text;
    imageUsable = usable;
    log.push_back((usable ? "image " : "image! ") + text);
  }
  void ShowVerdict(varnel::Verdict shown, const std::string& text) override {
    verdict = shown;
    verdictText = text;
    log.push_back("verdict " + VerdictName(shown) + " " + text);
  }
  void ShowTally(const std::string& text) override {
    tally = text;
    log.push_back("tally " + text);
  }
  void SetStationRows(const std::vector<std::string>& adapterIds) override {
    rows.assign(adapterIds.size(), varnel::StationRow{});
    std::string entry = "rows";
    for (const std::string& id : adapterIds) entry += " " + id;
    log.push_back(entry);
  }
  void ShowStationRow(size_t row, const varnel::StationRow& state) override {
    if (row >= rows.size()) {
      log.push_back("row " + std::to_string(row) + " out of range");
      return;
    }
    rows[row] = state;
    if (state.verdict != varnel::Verdict::kNone) {
      log.push_back("row " + std::to_string(row) + " " + VerdictName(state.verdict) + " " +
                    state.verdictText);
    }
  }
  static std::string VerdictName(varnel::Verdict shown) {
    switch (shown) {
      case varnel::Verdict::kPassed:
        return "passed";
      case varnel::Verdict::kFailed:
        return "failed";
      case varnel::Verdict::kNone:
        break;
    }
    return "none";
  }

  void Close() override {
    log.push_back("close");
    if (controller != nullptr && controller->CloseRequested()) closed = true;
  }

  varnel::WindowController* controller = nullptr;
  varnel::GaugeModel gauge;
  // The error display's texts, in order, since the log was last cleared.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const std::string& entry : log) {
      if (entry.rfind("error ", 0) == 0) errors.push_back(entry.substr(6));
    }
    return errors;
  }

  std::string label;
  bool buttonEnabled = true;
  bool closed = false;
  std::deque<std::optional<std::string>> answers;
  std::vector<varnel::OpenDialogPreset> presets;
  std::string imageLine;
  bool imageUsable = false;
  varnel::Verdict verdict = varnel::Verdict::kNone;
  std::string verdictText;
  std::string tally;
  std::vector<varnel::StationRow> rows;
  std::vector<std::string> log;
  std::function<void()> onPump;
  std::function<void()> onAsk;
};
