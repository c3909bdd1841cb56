/*
 * Opens the real modal error box and answers it from a zero-delay timer queued beforehand, because
 * the call that shows the box returns only once the box is dismissed.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include "message_box_error_display.h"

namespace varnel {
namespace {

TEST(MessageBoxErrorDisplay, ModalErrorBoxWithOneOkButtonTitledAfterTheProgram) {
  bool box_seen = false;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box != nullptr;
    });
    ASSERT_TRUE(shown);
    box_seen = true;
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    // A file name that looks like markup is shown as it is.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "Cannot open file /tmp/<b>none</b>.bin.");
    // The click ends the box's modal loop. Without it Show would keep the test waiting, and the
    // check of box_seen after it would never be reached.
    box->button(QMessageBox::Ok)->click();
  });
  MessageBoxErrorDisplay().Show("Cannot open file /tmp/<b>none</b>.bin.");
  EXPECT_TRUE(box_seen);
}

}  // namespace
}  // namespace varnel
