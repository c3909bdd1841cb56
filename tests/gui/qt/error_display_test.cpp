#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include "error_display.h"
#include "message_box_error_display.h"

namespace varnel {
namespace {

TEST(ErrorDisplayText, AppendsAPointAfterCharactersThatSortAfterIt) {
  struct Case {
    std::string message;
    std::string shown;
  };
  const Case cases[] = {
      {"Cannot open file /tmp/x.bin", "Cannot open file /tmp/x.bin."},
      {"Program fail!", "Program fail!"},
      {"Done.", "Done."},
      {"", ""},
      {"ends in a colon:", "ends in a colon:."},
      {"ends in a comma,", "ends in a comma,"},  // "," sorts before "."
      {"ends in a slash/", "ends in a slash/."},
      {"ends in é", "ends in é."},  // a byte above 0x7F
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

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
    box->button(QMessageBox::Ok)->click();
  });
  MessageBoxErrorDisplay().Show("Cannot open file /tmp/<b>none</b>.bin");
  EXPECT_TRUE(box_seen);
}

}  // namespace
}  // namespace varnel
