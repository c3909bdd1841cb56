#pragma once

#include <cstdio>

namespace varnel {

// True when the stream writes to an interactive terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// True when the stream is a terminal that moves its cursor on the escape sequences "ESC[nA"
// (n lines up) and "ESC[K" (clear to the line's end), so that rows can be redrawn in place; on a
// Windows console this switches the sequences on where the console knows them.
bool TakesCursorMoves(std::FILE* stream);

}  // namespace varnel
