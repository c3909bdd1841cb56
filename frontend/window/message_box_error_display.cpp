/*
 * Shows an error in a modal box that holds the caller until the user dismisses it.
 */
#include "message_box_error_display.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace varnel {

QString ApplicationTitle() {
  // Drops only the last suffix: /opt/app.v2.bin gives app.v2.
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void MessageBoxErrorDisplay::Show(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                  QString::fromLocal8Bit(ErrorDisplayText(message)), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace varnel
