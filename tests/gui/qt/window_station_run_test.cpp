// The station as an operator runs it: the window started with --image on the virtual adapter,
// one key press per chip, no open dialog, the verdict and the tally after each.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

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
    WindowOptions options;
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

  // Never a dialog to choose the image, and the key is ready for the next chip.
  EXPECT_TRUE(dialog_->presets.empty());
  EXPECT_TRUE(window_->BitBtn2->hasFocus());
}

}  // namespace
}  // namespace varnel::testing
