#include <windows.h>

#include <csignal>

#include "os/process_hygiene.h"
#include "os/windows/stop_signal_windows.h"

namespace varnel::process {

namespace {

volatile LONG pendingStopSignal = 0;
// Set together with pendingStopSignal, for those who wait for it.
HANDLE stopSignalNoted = nullptr;

bool NoteStopSignal(int signal) {
  const bool first = InterlockedCompareExchange(&pendingStopSignal, signal, 0) == 0;
  if (first) SetEvent(stopSignalNoted);
  return first;
}

// Runs on a thread of its own that the system starts for the console event: note the request
// and let the job's message pump end the job. A second Ctrl-C or Ctrl-Break ends the process.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return NoteStopSignal(SIGINT) ? TRUE : FALSE;
    case CTRL_BREAK_EVENT:
      return NoteStopSignal(SIGTERM) ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this handler returns, or once its own time is
      // up: so it does not return. The job stops at its next packet, writes its log line and
      // the program exits, which ends this thread too.
      NoteStopSignal(SIGTERM);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Windows hands out handles, not the lowest free number: a closed standard handle is never
// taken over by a device the program opens.
void KeepStandardDescriptorsOpen() {}

// Windows has no SIGPIPE: a write to a closed pipe fails and the program goes on.
void IgnoreBrokenPipes() {}

void CatchStopSignals() {
  stopSignalNoted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int PendingStopSignal() {
  return static_cast<int>(pendingStopSignal);
}

void WaitForStopSignal() {
  if (stopSignalNoted != nullptr) WaitForSingleObject(stopSignalNoted, INFINITE);
}

}  // namespace varnel::process
