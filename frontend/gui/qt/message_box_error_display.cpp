#include "message_box_error_display.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace varnel {

QString ApplicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void MessageBoxErrorDisplay::Show(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromLocal8Bit(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  // The text may carry a file name; whatever it holds is shown as it is, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace varnel
