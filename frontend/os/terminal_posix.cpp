/*
 * Asks isatty about the stream's descriptor; a stream redirected to a file yields false.
 */
#include <unistd.h>

#include "os/terminal.h"

namespace varnel {

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

}  // namespace varnel
