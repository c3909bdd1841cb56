#pragma once

#include <windows.h>

namespace quorlink {

// MessageBoxA(owner, text, title, type), widened where the box the system made is too narrow for
// its own title or text. Wine makes a box as wide as its text and buttons only; under a window
// manager, whose title bar also holds the window's icon and three buttons, a short text leaves
// room for a letter or two of the title ("Q… k"), and at some dpi the text itself loses its last
// letter. A box wide enough already is left as the system made it.
int ShowFittedMessageBox(HWND owner, const char* text, const char* title, UINT type);

}  // namespace quorlink
