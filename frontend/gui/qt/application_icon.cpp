#include "application_icon.h"

#include <QString>

// Outside any namespace, as the resource's initialiser is declared.
static void InitialiseIconResource() {
  Q_INIT_RESOURCE(application_icon);
}

namespace varnel {

QIcon ApplicationIcon() {
  InitialiseIconResource();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/varnel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace varnel
