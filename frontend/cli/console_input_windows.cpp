#include <cstdio>

#include "operator_input.h"
#include "process_hygiene.h"

namespace varnel::cli {

// Ctrl-C on a console ends a pending console read, so a blocking read followed by a look at the
// stop signal is enough here.
InputLines::Result ConsoleInputLines::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(stdin);
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    if (c == EOF) {
      std::clearerr(stdin);
      return line.empty() ? Result::kEnd : Result::kLine;
    }
    if (c == '\n') return Result::kLine;
    line += static_cast<char>(c);
  }
}

}  // namespace varnel::cli
