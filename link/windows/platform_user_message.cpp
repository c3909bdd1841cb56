#include <windows.h>

#include "../user_message.h"

namespace quorlink {

void ShowPlatformUserMessage(const char* text) {
  // Owned by the caller's active window, so that the box is modal to the program that called the
  // export; MessageBoxA returns only once the user has dismissed it.
  MessageBoxA(GetActiveWindow(), text, "Quorlink", MB_OK);
}

}  // namespace quorlink
