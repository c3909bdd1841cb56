#include <windows.h>

#include <csignal>

#include "os/process_hygiene.h"

namespace varnel::process {

namespace {

volatile LONG pendingStopSignal = 0;

// Runs on a thread of its own that the system starts for the console event: note the request
// and let the job's message pump end the job. A second request ends the process.
BOOL WINAPI OnConsoleControl(DWORD event) {
  int signal = 0;
  if (event == CTRL_C_EVENT) signal = SIGINT;
  if (event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) signal = SIGTERM;
  if (signal == 0) return FALSE;
  if (InterlockedCompareExchange(&pendingStopSignal, signal, 0) != 0) return FALSE;
  return TRUE;
}

}  // namespace

// Windows hands out handles, not the lowest free number: a closed standard handle is never
// taken over by a device the program opens.
void KeepStandardDescriptorsOpen() {}

// Windows has no SIGPIPE: a write to a closed pipe fails and the program goes on.
void IgnoreBrokenPipes() {}

void CatchStopSignals() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int PendingStopSignal() {
  return static_cast<int>(pendingStopSignal);
}

}  // namespace varnel::process
