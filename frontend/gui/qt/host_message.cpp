/*
 * Puts the caller's C string into a modal warning box.
 */
#include "host_message.h"

#include <QMessageBox>
#include <QString>

#include "Unit1.h"

extern "C" __attribute__((visibility("default"))) void QuorlinkHostShowMessage(const char* text) {
  // Null text shows as empty; while RCom is null the box has no parent.
  QMessageBox box(QMessageBox::Warning, QStringLiteral("quorlink"),
                  QString::fromLocal8Bit(text ? text : ""), QMessageBox::Ok, varnel::RCom);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
