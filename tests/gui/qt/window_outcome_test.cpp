// The real window after a job on the virtual adapter that goes wrong: its label ends on what the
// whole job came to and the error display says where, never on the previous job's success.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "shared_virtual_bus.h"
#include "temp_folder.h"
#include "window_fixture.h"

namespace varnel::testing {
namespace {

class WindowOutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus().Configure({});
    auto dialog = std::make_unique<ScriptedOpenDialog>();
    auto errors = std::make_unique<CapturingErrorDisplay>();
    dialog_ = dialog.get();
    errors_ = errors.get();
    window_ = std::make_unique<TRCom>(std::make_unique<FrontEnd>(VIRTUAL_QUORLINK),
                                      std::move(dialog), std::move(errors));
    // This program's run path holds the virtual library, so the ordinary search would take it as
    // the system's: its jobs must still leave the system's adapter lock alone.
    window_->Front().SystemAdapter.reset();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
  }

  static sim::VirtualBus& Bus() { return sim::SharedVirtualBus(); }

  void ProgramChip(const std::string& image) {
    errors_->messages.clear();
    dialog_->answers = {image};
    QTest::mouseClick(window_->BitBtn2, Qt::LeftButton);
  }
  std::string Label() const { return window_->ShowLabel->text().toStdString(); }

  TempFolder folder_;
  ScriptedOpenDialog* dialog_ = nullptr;
  CapturingErrorDisplay* errors_ = nullptr;
  std::unique_ptr<TRCom> window_;
};

// The table of every way a job can end is the controller's; here the wiring: a job on the
// virtual adapter that fails after a successful one replaces that result in the label, tells the
// error display where it went wrong and gives the button back.
TEST_F(WindowOutcomeTest, AFailedJobAfterASuccessfulOneShowsItsOwnLastWord) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  Bus().Configure({});
  ProgramChip(image);
  ASSERT_EQ(Label(), "Verify Successfully!");

  sim::VirtualBusSetup setup;
  setup.adapters.front().faults.flippedCells = {{50, 0x01}};
  Bus().Configure(setup);
  ProgramChip(image);
  EXPECT_EQ(Label(), "Verify false! 1");
  EXPECT_EQ(
      errors_->messages,
      (std::vector<std::string>{"First difference at address 0x000032: sent 5F, read back 5E."}));
  EXPECT_TRUE(window_->BitBtn2->isEnabled());
}

}  // namespace
}  // namespace varnel::testing
