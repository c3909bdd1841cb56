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

}  // namespace varnel
