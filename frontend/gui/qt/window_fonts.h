#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace varnel {

// The window's faces and the stand-ins used where they are not installed. Heights are character
// heights in pixels at 120 dpi; callers pass them already scaled to the screen.

// The first of the wanted families that is installed, or an empty string.
QString FirstInstalledFamily(const QStringList& wanted);

// "MS Sans Serif", else the system's sans-serif face.
QFont DialogFont(int pixel_height);

// The button's calligraphic running-script face, else a chancery face, else any script face.
QFont CalligraphicFont(int pixel_height);

}  // namespace varnel
