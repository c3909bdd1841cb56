#pragma once

#include <windows.h>

namespace varnel {

// The icon resource that the build gives varnel.exe (varnel_add_windows_resources).
constexpr int kApplicationIconId = 1;

// The system's two icon sizes: large (Alt+Tab, the task bar) and small (the caption).
enum class IconSize { kLarge, kSmall };

// The program's icon at one of them; the system's generic one where the module carries none, as
// a test program does. Shared icons: the system owns them, nothing to destroy.
HICON ApplicationIcon(HINSTANCE instance, IconSize size);

}  // namespace varnel
