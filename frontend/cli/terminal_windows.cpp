/*
 * Asks the C runtime's _isatty, which is true for character devices, about the stream's
 * descriptor.
 */
#include <io.h>

#include "terminal.h"

namespace varnel::cli {

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

}  // namespace varnel::cli
