// The button from the keyboard and its look while a click runs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "window_fixture.h"

namespace varnel::testing {
namespace {

class WindowKeysTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
};

TEST_F(WindowKeysTest, SpaceAndEnterPressTheButtonAgainAfterEveryJob) {
  const std::string image = folder_.Write("x.bin", ImageBytes(300));
  std::vector<QColor> captions_in_pump;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!window_->BitBtn2->isEnabled()) {
      captions_in_pump.push_back(window_->BitBtn2->palette().color(QPalette::ButtonText));
    }
  });
  probe.start(0);

  dialog_->answers = {image, image, image};
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    const size_t clicks_before = dialog_->presets.size();
    ASSERT_TRUE(window_->BitBtn2->hasFocus());
    QTest::keyClick(window_->BitBtn2, key);
    EXPECT_EQ(dialog_->presets.size(), clicks_before + 1);
    EXPECT_EQ(window_->ShowLabel->text().toStdString(), "Verify Successfully!");
    EXPECT_TRUE(window_->BitBtn2->isEnabled());
    // The focus is back on the button, so the next key press starts the next job.
    EXPECT_TRUE(window_->BitBtn2->hasFocus());
  }
  probe.stop();
  // While disabled the caption is greyed, not the bright blue of a button that can be pressed.
  ASSERT_FALSE(captions_in_pump.empty());
  for (const QColor& caption : captions_in_pump) EXPECT_NE(caption, QColor(0, 0, 255));
  EXPECT_EQ(window_->BitBtn2->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
}

TEST_F(WindowKeysTest, LabelIsHighEnoughForItsDescenders) {
  window_->SetLabelText("Program");
  EXPECT_GE(window_->ShowLabel->height(), window_->ShowLabel->fontMetrics().height());
  EXPECT_TRUE(window_->CG->geometry().contains(window_->ShowLabel->geometry()));
}

TEST_F(WindowKeysTest, NoAdapterIsToldInTheWindow) {
  const std::string image = folder_.Write("x.bin", ImageBytes(100));
  dialog_->answers = {image, image};
  ClickProgram();
  ASSERT_EQ(window_->ShowLabel->text().toStdString(), "Verify Successfully!");
  fake_.Reset();
  fake_.ScriptDeviceIni("000000");
  ClickProgram();
  EXPECT_EQ(dialog_->presets.size(), 2u);
  EXPECT_EQ(window_->ShowLabel->text().toStdString(), "No adapter found!");
  EXPECT_EQ(window_->CG->Model().PercentDone(), 0);
}

}  // namespace
}  // namespace varnel::testing
