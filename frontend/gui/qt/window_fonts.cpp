#include "window_fonts.h"

#include <QFontDatabase>

namespace varnel {
namespace {

QFont FontOfFamily(const QString& family, QFont::StyleHint hint, int pixel_height) {
  QFont font;
  if (!family.isEmpty()) font.setFamily(family);
  font.setStyleHint(hint);
  font.setPixelSize(pixel_height);
  return font;
}

// Any installed face whose name says it imitates handwriting.
QString AnyScriptFamily() {
  static const QStringList kScriptWords = {"Script", "Chancery", "Calligraph", "Brush", "Hand"};
  for (const QString& family : QFontDatabase::families()) {
    for (const QString& word : kScriptWords) {
      if (family.contains(word, Qt::CaseInsensitive)) return family;
    }
  }
  return {};
}

}  // namespace

QString FirstInstalledFamily(const QStringList& wanted) {
  for (const QString& family : wanted) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return {};
}

QFont DialogFont(int pixel_height) {
  QString family = FirstInstalledFamily({QStringLiteral("MS Sans Serif")});
  if (family.isEmpty()) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return FontOfFamily(family, QFont::SansSerif, pixel_height);
}

QFont CalligraphicFont(int pixel_height) {
  // "华文行楷" is the running-script face the button was designed with; Z003 is the chancery
  // face of the URW base fonts, the closest common stand-in on free systems.
  QString family = FirstInstalledFamily({QStringLiteral("华文行楷"), QStringLiteral("Z003")});
  if (family.isEmpty()) family = AnyScriptFamily();
  return FontOfFamily(family, QFont::Cursive, pixel_height);
}

}  // namespace varnel
