#pragma once

#include <windows.h>

namespace varnel {

// The window's layout is given in pixels at 120 dpi; these place it at the dpi of the screen the
// window shows on, in whole device pixels.

// The dpi of the screen the window is on; the system dpi where Windows has no per-window dpi.
int DpiOf(HWND window);

// A length of the 120-dpi layout at dpi.
int ScaledToDpi(int pixels_at_120_dpi, int dpi);

// A rectangle of the 120-dpi layout at dpi: each edge is scaled on its own, so that neighbours
// still meet.
RECT ScaledRect(int left, int top, int width, int height, int dpi);

// The outer size of a frame of that style whose client area has the given size at dpi.
SIZE FrameSizeFor(int client_width, int client_height, DWORD style, int dpi);

}  // namespace varnel
