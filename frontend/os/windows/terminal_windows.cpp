/*
 * Tells what a stdio stream can do as a terminal, going through its descriptor; a stream sent to a
 * file or pipe takes no cursor moves and has no size.
 */
#include <io.h>
#include <windows.h>

#include "os/terminal.h"

namespace varnel {

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

bool TakesCursorMoves(std::FILE* stream) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  // Consoles older than Windows 10 refuse the mode and would print the sequences as text.
  constexpr DWORD kVirtualTerminalProcessing = 0x0004;
  // More than a query: a mode that is off is switched on, with the other bits kept, and stays on.
  return (mode & kVirtualTerminalProcessing) != 0 ||
         SetConsoleMode(console, mode | kVirtualTerminalProcessing) != FALSE;
}

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) {
    return std::nullopt;
  }
  const SMALL_RECT& window = info.srWindow;
  // The edges are inclusive: Top 0 and Bottom 24 make 25 rows.
  return TerminalSize{window.Bottom - window.Top + 1, window.Right - window.Left + 1};
}

}  // namespace varnel
