#pragma once

#include <QIcon>

namespace varnel {

// The program's icon (the one the Linux package installs as varnel.svg), drawn at each size the
// window system may ask for; built into the program, so that it shows wherever the program runs
// from.
QIcon ApplicationIcon();

}  // namespace varnel
