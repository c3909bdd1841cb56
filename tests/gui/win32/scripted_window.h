#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"

namespace varnel::testing {

// The real Win32 window with the user at the open dialog and the error display scripted; records
// the button's state at every pass of the job's message pump.
class ScriptedWindow : public TRCom {
 public:
  explicit ScriptedWindow(const std::string& link_library, const WindowOptions& options = {})
      : TRCom(std::make_unique<FrontEnd>(link_library), options) {
    Create(GetModuleHandleA(nullptr));
    Show(SW_SHOWNORMAL);
    SetForegroundWindow(Handle());
    TRCom::PumpMessages();
  }

  std::optional<std::string> AskForFile(const OpenDialogPreset& preset) override {
    presets.push_back(preset);
    std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void PumpMessages() override {
    enabledInPump.push_back(IsWindowEnabled(BitBtn2()) != FALSE);
    TRCom::PumpMessages();
  }

  std::deque<std::optional<std::string>> answers;
  std::vector<OpenDialogPreset> presets;
  std::vector<std::string> errors;
  std::vector<bool> enabledInPump;
};

}  // namespace varnel::testing
