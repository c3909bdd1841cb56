#include <io.h>
#include <windows.h>

#include <cstdio>

#include "os/console_input.h"
#include "os/process_hygiene.h"

namespace varnel {

namespace {

// Ctrl-C ends a pending console read at once, while the system runs the control handler that
// notes it on a thread of its own: give that thread a moment before the read counts as the end
// of input.
constexpr DWORD kControlHandlerGraceMilliseconds = 200;

}  // namespace

InputLines::Result ConsoleInputLines::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF && _isatty(_fileno(stdin))) Sleep(kControlHandlerGraceMilliseconds);
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    if (c == EOF) {
      std::clearerr(stdin);
      return line.empty() ? Result::kEnd : Result::kLine;
    }
    if (c == '\n') return Result::kLine;
    line += static_cast<char>(c);
  }
}

}  // namespace varnel
