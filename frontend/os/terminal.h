#pragma once

#include <cstdio>
#include <optional>

namespace varnel {

// True when the stream writes to an interactive terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// True when the stream is a terminal that moves its cursor on the escape sequences "ESC[nA"
// (n lines up) and "ESC[K" (clear to the line's end), so that rows can be redrawn in place; on a
// Windows console this switches the sequences on where the console knows them.
bool TakesCursorMoves(std::FILE* stream);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The size of the terminal the stream writes to now (on Windows the console window's visible
// part, not its scroll-back buffer); none when it is no terminal or does not tell. It may change
// while a program runs (the window is resized), so ask again before drawing.
std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream);

}  // namespace varnel
