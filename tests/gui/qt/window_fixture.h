#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "error_display.h"
#include "fake_link_client.h"
#include "open_dialog.h"
#include "temp_folder.h"

namespace varnel::testing {

// Stands in for the user at the open dialog: answers from a script, records every preset.
class ScriptedOpenDialog : public OpenDialog {
 public:
  std::deque<std::optional<std::string>> answers;
  std::vector<OpenDialogPreset> presets;
  // Runs while the dialog would be up.
  std::function<void()> onExecute;

  std::optional<std::string> Execute(QWidget*, const OpenDialogPreset& preset) override {
    presets.push_back(preset);
    if (onExecute) onExecute();
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Captures what the standard error display would show.
class CapturingErrorDisplay : public ErrorDisplay {
 public:
  std::vector<std::string> messages;
  std::function<void()> onShow;

  void Show(const std::string& message) override {
    messages.push_back(message);
    if (onShow) onShow();
  }
};

// A shown window on the recording fake link library, with a scripted dialog and error display.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dialog = std::make_unique<ScriptedOpenDialog>();
    auto errors = std::make_unique<CapturingErrorDisplay>();
    dialog_ = dialog.get();
    errors_ = errors.get();
    window_ = std::make_unique<TRCom>(std::make_unique<FrontEnd>(fake_.LibraryFile()),
                                      std::move(dialog), std::move(errors));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
  }

  void ClickProgram() { QTest::mouseClick(window_->BitBtn2, Qt::LeftButton); }

  FakeLinkClient fake_{FAKE_LINK_RECORDING};
  TempFolder folder_;
  ScriptedOpenDialog* dialog_ = nullptr;
  CapturingErrorDisplay* errors_ = nullptr;
  std::unique_ptr<TRCom> window_;
};

}  // namespace varnel::testing
