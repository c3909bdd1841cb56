/*
 * Shows the host's message box for real and dismisses it from a timer callback queued before the
 * blocking call.
 */
#include "host_message.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

TEST(QuorlinkHostShowMessage, ModalBoxWithOneOkButtonThatHoldsTheCallerUntilDismissed) {
  bool dismissed = false;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box != nullptr;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(box->text(), "Write failed");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    dismissed = true;
    box->button(QMessageBox::Ok)->click();
  });
  QuorlinkHostShowMessage("Write failed");
  // The callback needs a running event loop, and the test starts none itself, so true here means
  // the call ran one.
  EXPECT_TRUE(dismissed);
}

}  // namespace
