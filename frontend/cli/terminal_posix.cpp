/*
 * Asks POSIX isatty about the descriptor behind the stream.
 */
#include <unistd.h>

#include "terminal.h"

namespace varnel::cli {

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

}  // namespace varnel::cli
