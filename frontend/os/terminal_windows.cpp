/*
 * Asks _isatty about the stream's descriptor, which is nonzero for a character device.
 */
#include <io.h>

#include "os/terminal.h"

namespace varnel {

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

}  // namespace varnel
