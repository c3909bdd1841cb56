#include <windows.h>

#include "os/console_input.h"
#include "os/process_hygiene.h"
#include "os/windows/stop_signal_windows.h"

namespace varnel {

namespace {

// Ctrl-Z at the start of a line: how a console user ends the input.
constexpr char kConsoleEndOfInput = '\x1A';

}  // namespace

InputLines::Result ConsoleInputLines::ReadLine(std::string& line) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  for (;;) {
    if (lines_.NextLine(line)) {
      if (console && !line.empty() && line.front() == kConsoleEndOfInput) return Result::kEnd;
      return Result::kLine;
    }
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    char buffer[256];
    DWORD got = 0;
    const BOOL read = ReadFile(input, buffer, sizeof buffer, &got, nullptr);
    if (console && got == 0 && (read || GetLastError() == ERROR_OPERATION_ABORTED)) {
      // A console read ends with nothing only when Ctrl-C or Ctrl-Break cut it short (the end
      // of input is the Ctrl-Z typed): the system is running the control handler, which notes
      // the stop, on a thread of its own. Wait for it, however long it takes to be scheduled.
      process::WaitForStopSignal();
      return Result::kStopSignal;
    }
    if (!read || got == 0) return lines_.TakeUnendedLine(line) ? Result::kLine : Result::kEnd;
    lines_.Add(buffer, got);
  }
}

}  // namespace varnel
