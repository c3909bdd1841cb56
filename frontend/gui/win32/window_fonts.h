#pragma once

#include <windows.h>

#include <string>

namespace varnel {

// The window's faces and their stand-ins. Heights are character heights in pixels, already
// scaled to the window's dpi.

// "MS Sans Serif", which every Windows has; where it is missing the font mapper picks the
// system's sans-serif face. Not antialiased, so that the gauge's text inverts whole pixels.
HFONT CreateDialogFont(int pixel_height);

// The button's calligraphic running-script face "华文行楷", else the chancery face Z003, else any
// installed script face, bold.
HFONT CreateCalligraphicFont(int pixel_height);

// The face that GDI actually selected for a font.
std::string FaceOf(HFONT font);

}  // namespace varnel
