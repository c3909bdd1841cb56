/*
 * Asks the descriptor behind a stream whether it is a terminal, and the terminal for its size.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os/terminal.h"

namespace varnel {

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

bool TakesCursorMoves(std::FILE* stream) {
  const char* const type = std::getenv("TERM");
  return IsTerminal(stream) && type != nullptr && std::strcmp(type, "dumb") != 0;
}

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
  winsize size{};
  // A terminal that does not know its size can report 0; that counts as no size.
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

}  // namespace varnel
