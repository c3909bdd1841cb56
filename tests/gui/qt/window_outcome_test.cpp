// The real window after jobs on the virtual adapter that go wrong in each step: its label ends on
// what the whole job came to and the error display says where, never on a pass's own success.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <functional>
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

TEST_F(WindowOutcomeTest, TheLastWordIsWhatTheWholeJobCameTo) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  struct Case {
    const char* name;
    std::function<void(sim::VirtualBusSetup&)> arrange;
    std::string label;
    std::vector<std::string> errors;
  };
  // A job's first two walks over the adapters only list them (the size, then the IDs); the
  // steps' openings come after them.
  const Case cases[] = {
      {"no fault", [](auto&) {}, "Verify Successfully!", {}},
      {"lead-in cannot open the link",
       [](auto& bus) { bus.failedDiscoveries = {3}; },
       "Program fail!",
       {"the lead-in step could not open the link (no adapter found)"}},
      {"program step cannot open the link",
       [](auto& bus) { bus.failedDiscoveries = {5}; },
       "No adapter found!",
       {"no adapter found (link library " VIRTUAL_QUORLINK ")"}},
      {"closing check fails",
       [](auto& bus) { bus.failedDiscoveries = {6}; },
       "Program fail!",
       {"the adapter did not answer the closing check of the program step."}},
      {"verify step cannot open the link",
       [](auto& bus) { bus.failedDiscoveries = {7}; },
       "Not verified!",
       {"the verify step could not open the link (no adapter found): nothing was verified."}},
      {"finish step cannot open the link",
       [](auto& bus) { bus.failedDiscoveries = {8}; },
       "Finish not sent!",
       {"the finish step could not open the link (no adapter found)"}},
      {"a cell of the chip flips",
       [](auto& bus) {
         bus.adapters.front().faults.flippedCells = {{50, 0x01}};
       },
       "Verify false! 1",
       {"First difference at address 0x000032: sent 5F, read back 5E."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bus().Configure({});
    ProgramChip(image);
    ASSERT_EQ(Label(), "Verify Successfully!");

    sim::VirtualBusSetup setup;
    c.arrange(setup);
    Bus().Configure(setup);
    ProgramChip(image);
    EXPECT_EQ(Label(), c.label);
    EXPECT_EQ(errors_->messages, c.errors);
    EXPECT_TRUE(window_->BitBtn2->isEnabled());
  }
}

}  // namespace
}  // namespace varnel::testing
