#include <windows.h>

#include "os/console_input.h"
#include "os/process_hygiene.h"
#include "os/windows/stop_signal_windows.h"

namespace varnel {

namespace {

// Ctrl-Z at the start of a line: how a console user ends the input.
constexpr char kConsoleEndOfInput = '\x1A';

// How often a pipe with nothing in it is looked at again for input or a stop.
constexpr DWORD kPipeLookMilliseconds = 20;

// A read of an empty pipe would wait for the writer however long it takes, and a stop signal
// does not cut it short: so the pipe is only read once it holds something. False when a stop
// came first; true when there is input to read or the pipe's end (a read then says so).
bool AwaitPipeInput(HANDLE pipe) {
  for (;;) {
    if (process::PendingStopSignal() != 0) return false;
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return true;
    }
    Sleep(kPipeLookMilliseconds);
  }
}

}  // namespace

InputLines::Result ConsoleInputLines::ReadLine(std::string& line) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  const bool pipe = !console && GetFileType(input) == FILE_TYPE_PIPE;
  for (;;) {
    if (lines_.NextLine(line)) {
      if (console && !line.empty() && line.front() == kConsoleEndOfInput) return Result::kEnd;
      return Result::kLine;
    }
    if (process::PendingStopSignal() != 0) return Result::kStopSignal;
    if (pipe && !AwaitPipeInput(input)) return Result::kStopSignal;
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
