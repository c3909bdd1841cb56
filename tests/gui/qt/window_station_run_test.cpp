// The station as an operator runs it: the window started with --image on the virtual adapter,
// one key press per chip, no open dialog, the verdict and the tally after each.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Unit1.h"
#include "shared_virtual_bus.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace varnel::testing {
namespace {

class WindowStationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SharedVirtualBus().Configure({});
    image_ = folder_.Write("fw.bin", ImageBytes(300));
  }
  void TearDown() override { unsetenv("VARNEL_VIRTUAL_ADAPTER"); }

  void Open(WindowOptions options) {
    options.imageFile = image_;
    auto dialog = std::make_unique<ScriptedOpenDialog>();
    auto errors = std::make_unique<CapturingErrorDisplay>();
    dialog_ = dialog.get();
    errors_ = errors.get();
    window_ = std::make_unique<TRCom>(std::make_unique<FrontEnd>(VIRTUAL_QUORLINK),
                                      std::move(dialog), std::move(errors), options);
    // The virtual library lies on this program's run path: keep the system adapter's lock alone.
    window_->Front().SystemAdapter.reset();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // What the operator does for each chip: one key on the focused button.
  void PressSpace() {
    ASSERT_TRUE(window_->BitBtn2->hasFocus());
    QTest::keyClick(window_->BitBtn2, Qt::Key_Space);
  }

  TempFolder folder_;
  std::string image_;
  ScriptedOpenDialog* dialog_ = nullptr;
  CapturingErrorDisplay* errors_ = nullptr;
  std::unique_ptr<TRCom> window_;
};

TEST_F(WindowStationRunTest, OneKeyPerChipGivesItsVerdictAndTally) {
  Open({});
  ASSERT_NE(window_->stationVerdict, nullptr);
  EXPECT_TRUE(window_->stationImage->text().startsWith("fw.bin  SHA-256 "));
  EXPECT_EQ(window_->stationTally->text(), "Passed 0  Failed 0");

  PressSpace();
  EXPECT_EQ(window_->stationVerdict->Shown(), Verdict::kPassed);
  EXPECT_EQ(window_->stationVerdict->text(), "Verify Successfully!");
  EXPECT_EQ(window_->stationTally->text(), "Passed 1  Failed 0");

  sim::VirtualBusSetup setup;
  setup.adapters.front().faults.flippedCells = {{50, 0x01}};
  sim::SharedVirtualBus().Configure(setup);
  PressSpace();
  EXPECT_EQ(window_->stationVerdict->Shown(), Verdict::kFailed);
  EXPECT_EQ(window_->stationVerdict->text(), "Verify false! 1");
  EXPECT_EQ(window_->stationVerdict->palette().color(QPalette::Window), QColor(192, 0, 0));
  EXPECT_EQ(window_->stationTally->text(), "Passed 1  Failed 1");

  // No box covers the verdict or waits for a key: the log tells where it differs.
  EXPECT_TRUE(errors_->messages.empty());
  // Never a dialog to choose the image, and the key is ready for the next chip.
  EXPECT_TRUE(dialog_->presets.empty());
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
}

// The gang's workers are the varnel-cli beside this program, each on a virtual bus of its own.
TEST_F(WindowStationRunTest, OneKeyProgramsTheWholeGang) {
  setenv("VARNEL_VIRTUAL_ADAPTER", "adapters=3,flip@2=0x10", 1);
  WindowOptions options;
  options.gang = true;
  options.logFile = folder_.File("bench.log");
  Open(options);
  ASSERT_NE(window_->stationRows, nullptr);

  PressSpace();
  const StationRows& rows = *window_->stationRows;
  ASSERT_EQ(rows.Count(), 3u);
  const Verdict expected[] = {Verdict::kPassed, Verdict::kFailed, Verdict::kPassed};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.At(i).adapterId->text().toStdString(), "virtual-" + std::to_string(i + 1));
    EXPECT_EQ(rows.At(i).verdict->Shown(), expected[i]);
    EXPECT_EQ(rows.At(i).verdict->palette().color(QPalette::Window),
              VerdictLabel::Background(expected[i]));
  }
  EXPECT_EQ(rows.At(1).verdict->text(), "Verify false! 1");
  EXPECT_EQ(window_->stationVerdict->Shown(), Verdict::kFailed);
  EXPECT_EQ(window_->stationVerdict->text(), "1 of 3 failed");
  EXPECT_EQ(window_->stationTally->text(), "Passed 2  Failed 1");
  EXPECT_TRUE(dialog_->presets.empty());
  EXPECT_TRUE(window_->BitBtn2->hasFocus());

  std::ifstream log(options.logFile);
  int lines = 0;
  for (std::string line; std::getline(log, line);) lines += line.empty() ? 0 : 1;
  EXPECT_EQ(lines, 3);
}

}  // namespace
}  // namespace varnel::testing
