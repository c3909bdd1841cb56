#include <windows.h>

#include <cstdio>

#include "../user_message.h"
#include "fitted_message_box.h"

namespace quorlink {

namespace {

// True when the program that loaded the library is a console program (varnel-cli.exe, a bench
// script's interpreter): it may run with nobody at the screen, and a box that waits for a click
// would hang it. The image header of the program says so; the library shares its bitness.
bool HostIsConsoleProgram() {
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  if (image == nullptr) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

}  // namespace

void ShowPlatformUserMessage(const char* text) {
  if (HostIsConsoleProgram()) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    return;
  }
  // Owned by the caller's active window, so that the box is modal to the program that called the
  // export; MessageBoxA returns only once the user has dismissed it.
  ShowFittedMessageBox(GetActiveWindow(), text, "Quorlink", MB_OK);
}

}  // namespace quorlink
