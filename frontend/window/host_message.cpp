#include <QMessageBox>
#include <QString>

#include "Unit1.h"

// The link library shows its messages through this function when it runs inside this program (it
// looks the name up in the process). The box is modal, has one OK button, and the call returns
// once the user has dismissed it; meanwhile the window keeps handling its own events.
extern "C" __attribute__((visibility("default"))) void QuorlinkHostShowMessage(const char* text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("quorlink"),
                  QString::fromLocal8Bit(text ? text : ""), QMessageBox::Ok, varnel::RCom);
  box.exec();
}
